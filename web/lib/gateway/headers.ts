import { GATEWAY_HEADERS } from "@/lib/cloud/model-gateway";
import { useStudioStore } from "@/lib/stores";

// The headers of a gateway request: the cloud token and the selected organization when present.
export function gatewayHeaders(): Record<string, string> {
  const { tinselGateToken, currentOrganizationId } = useStudioStore.getState();
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (tinselGateToken) headers.Authorization = `Bearer ${tinselGateToken}`;
  if (currentOrganizationId) headers[GATEWAY_HEADERS.organization] = currentOrganizationId;
  return headers;
}
