// A server that refuses the studio's credentials: a connect or a request answered 401 (or 403 for
// want of scope) with a Bearer challenge. The backend's error text carries the status and what the
// challenge named; the tab keeps the metadata address as the discovery to start from.
import type { OAuthDiscoveryInfo } from "@/lib/mcp/oauth-discovery-info";
import { isAllowedEndpoint } from "./endpoints";
import type { OAuthState } from "./types";

export const CHALLENGE_DISCOVERY_TYPE = "www_authenticate";

export interface Refusal {
  status: 401 | 403;
  // The protected-resource metadata address the challenge named, when it may be used.
  metadata: string | null;
  insufficientScope: boolean;
  // The scopes a refusal for want of scope asks for (empty when it names none).
  scopes: string[];
  // A 401 whose Bearer challenge named no metadata: it may be at the server's well-known addresses.
  bearerOnly: boolean;
}

// A connect: the streamable attempt's cause comes first, its content type as sent, then what the
// challenge named. A request: "HTTP <status>: <body>" with what the challenge named at its end.
const CONNECT_STATUS = /^Streamable HTTP returned status=(401|403), ct=/;
const CONNECT_CHALLENGE = /^Streamable HTTP returned status=(?:401|403), ct=.*?(, error="insufficient_scope")?(?:, scope="[^"]*")?, resource_metadata="([^"\s]+)"/;
const CONNECT_SCOPE = /^Streamable HTTP returned status=403, ct=.*?, error="insufficient_scope"(?:, scope="([^"]*)")?/;
const CONNECT_BEARER_ONLY = /^Streamable HTTP returned status=401, ct=.*?, challenge="Bearer"/;
const REQUEST_STATUS = /^HTTP (401|403): /;
const REQUEST_CHALLENGE = /(, error="insufficient_scope")?(?:, scope="([^"]*)")?(?:, resource_metadata="([^"\s]+)")?$/;
const REQUEST_BEARER_ONLY = /, challenge="Bearer"$/;

const usable = (address: string | undefined) => (address && isAllowedEndpoint(address) ? address : null);
const scopeList = (text: string | undefined) => (text ? text.split(" ").filter(Boolean) : []);

// The refusal a backend error text reports; null for any other failure.
export function refusalOf(text: string | null | undefined): Refusal | null {
  if (!text) return null;
  const connect = CONNECT_STATUS.exec(text);
  if (connect) {
    const challenge = CONNECT_CHALLENGE.exec(text);
    const status = Number(connect[1]) as 401 | 403;
    const scope = status === 403 ? CONNECT_SCOPE.exec(text) : null;
    const insufficientScope = status === 403 && (Boolean(challenge?.[1]) || Boolean(scope));
    return {
      status, metadata: usable(challenge?.[2]), insufficientScope, scopes: insufficientScope ? scopeList(scope?.[1]) : [],
      bearerOnly: CONNECT_BEARER_ONLY.test(text),
    };
  }
  const request = REQUEST_STATUS.exec(text);
  if (!request) return null;
  const status = Number(request[1]) as 401 | 403;
  const challenge = REQUEST_CHALLENGE.exec(text);
  const insufficientScope = status === 403 && Boolean(challenge?.[1]);
  return {
    status, metadata: usable(challenge?.[3]), insufficientScope, scopes: insufficientScope ? scopeList(challenge?.[2]) : [],
    bearerOnly: status === 401 && REQUEST_BEARER_ONLY.test(text),
  };
}

// The metadata address a refused connect or request names; null for any other failure.
export function refusalResourceMetadata(text: string | null | undefined): string | null {
  return refusalOf(text)?.metadata ?? null;
}

// The members of a tab's auth record read here (the tab store keeps the OAuth state untyped).
type AuthRecord = { oauthDiscovery?: unknown; oauthState?: unknown };

// Whether the tab already knows how its server signs in: announced, named by an earlier
// refusal, or discovered on the authentication page.
export function knowsOAuth(auth: AuthRecord | null | undefined): boolean {
  return Boolean(auth?.oauthDiscovery || (auth?.oauthState as OAuthState | null | undefined)?.authServerMetadata);
}

// A 401, or a 403 for want of scope, asks for a sign-in when the server named its metadata or the
// tab knows its OAuth already. Whether a token was sent makes no difference: a refused token is as
// good as none.
export function refusalAsksForSignIn(refusal: Refusal | null, oauthKnown: boolean): boolean {
  if (!refusal) return false;
  if (refusal.status === 403 && !refusal.insufficientScope) return false;
  return refusal.metadata !== null || oauthKnown;
}

// The discovery record of a refusal: only the metadata address is known until it has been read.
// `atWellKnown`: the challenge named none, and the address is the server's well-known one.
export function challengeDiscovery(metadataAddress: string, serverUrl: string, atWellKnown = false): OAuthDiscoveryInfo {
  const port = new URL(metadataAddress).port;
  return {
    type: CHALLENGE_DISCOVERY_TYPE,
    ...(port ? { port: Number(port) } : {}),
    resourceUri: serverUrl,
    authorizationServers: [],
    scopesSupported: [],
    wellKnownEndpoints: { protectedResource: metadataAddress },
    ...(atWellKnown ? { metadataAtWellKnown: true } : {}),
  };
}

export interface SignInTab {
  isConnected: boolean;
  isConnecting: boolean;
  connectionError: string | null;
  auth?: AuthRecord | null;
}

// A tab whose server refused its connect or a request that way, and that is not connecting again:
// it waits for a sign-in.
export function asksForSignIn(tab: SignInTab | null | undefined): boolean {
  if (!tab || tab.isConnected || tab.isConnecting || !tab.connectionError) return false;
  return refusalAsksForSignIn(refusalOf(tab.connectionError), knowsOAuth(tab.auth));
}
