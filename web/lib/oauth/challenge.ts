// A connect that the server refused with 401 and a Bearer challenge naming its protected-resource
// metadata: the backend's error text carries the address, and the tab keeps it as the discovery
// to start from.
import type { OAuthDiscoveryInfo } from "@/lib/mcp/oauth-discovery-info";
import { isAllowedEndpoint } from "./endpoints";

export const CHALLENGE_DISCOVERY_TYPE = "www_authenticate";

// The backend's text begins with the streamable attempt's cause, its content type as sent.
const REFUSAL = /^Streamable HTTP returned status=401, ct=.*?, resource_metadata="([^"\s]+)"/;

// The metadata address a refused connect names; null for any other failure.
export function refusalResourceMetadata(error: string): string | null {
  const address = REFUSAL.exec(error)?.[1] ?? null;
  return address && isAllowedEndpoint(address) ? address : null;
}

// The discovery record of a refusal: only the metadata address is known until it has been read.
export function challengeDiscovery(metadataAddress: string, serverUrl: string): OAuthDiscoveryInfo {
  const port = new URL(metadataAddress).port;
  return {
    type: CHALLENGE_DISCOVERY_TYPE,
    ...(port ? { port: Number(port) } : {}),
    resourceUri: serverUrl,
    authorizationServers: [],
    scopesSupported: [],
    wellKnownEndpoints: { protectedResource: metadataAddress },
  };
}

// A tab whose server refused its connect that way, and that is not connecting again: it waits for a sign-in.
export function asksForSignIn(tab: { isConnected: boolean; isConnecting: boolean; connectionError: string | null } | null | undefined): boolean {
  if (!tab || tab.isConnected || tab.isConnecting || !tab.connectionError) return false;
  return refusalResourceMetadata(tab.connectionError) !== null;
}
