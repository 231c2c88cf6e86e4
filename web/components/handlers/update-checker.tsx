"use client";
import { UpdateChecker as GatewayUpdateChecker } from "@/components/updates";
import { useStudioStore } from "@/lib/stores";

// The root's update check, on the cloud session of the studio store.
export function UpdateChecker() {
  const gatewayUrl = useStudioStore((s) => s.gatewayUrl);
  const token = useStudioStore((s) => s.tinselGateToken);
  const organizationId = useStudioStore((s) => s.currentOrganizationId);
  return <GatewayUpdateChecker gatewayUrl={gatewayUrl} token={token} organizationId={organizationId} />;
}
