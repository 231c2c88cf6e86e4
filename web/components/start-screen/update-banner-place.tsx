"use client";
import { useCallback } from "react";
import { UpdateBanner } from "@/components/updates";
import { serviceSettings } from "@/lib/config/services";
import { useStudioStore } from "@/lib/stores";
import { checkBannerUpdate } from "@/lib/updates";

// The top bar's release banner while signed in; silent without a release address.
export function UpdateBannerPlace() {
  const token = useStudioStore((s) => s.tinselGateToken);
  const { releaseApiUrl } = serviceSettings();
  // Reads the session when it runs, so the banner checks once per sign-in.
  const check = useCallback(() => {
    const { gatewayUrl, tinselGateToken, currentOrganizationId } = useStudioStore.getState();
    return checkBannerUpdate(gatewayUrl, tinselGateToken ?? "", currentOrganizationId, releaseApiUrl);
  }, [releaseApiUrl]);
  if (!token || !releaseApiUrl) return null;
  return <UpdateBanner key={token} check={check} />;
}
