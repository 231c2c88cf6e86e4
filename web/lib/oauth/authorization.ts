// Starting an authorization: PKCE values, the pending values for the return, and the address
// that the browser opens.
import { errorText, isDesktopShell, openInBrowser } from "@/lib/bridge";
import { checkedEndpoint } from "./endpoints";
import { savePendingAuthorization } from "./pending";
import { signInResource, stateResourceMismatch } from "./resource";
import { codeChallengeS256, createCodeVerifier, createState } from "./pkce";
import type { OAuthState, OAuthTab } from "./types";

export interface AuthorizationRequest {
  authorizationEndpoint: string;
  clientId: string;
  redirectUri: string;
  scopes: string[];
  state: string;
  codeChallenge: string;
  resource?: string | null;
}

// Parameters already in the endpoint stay; the resource goes both as `audience` and as the
// standard `resource` parameter.
export function buildAuthorizationUrl(request: AuthorizationRequest): string {
  const url = new URL(request.authorizationEndpoint);
  const query = url.searchParams;
  query.set("client_id", request.clientId);
  query.set("response_type", "code");
  query.set("redirect_uri", request.redirectUri);
  query.set("scope", request.scopes.length ? request.scopes.join(" ") : "openid profile");
  query.set("state", request.state);
  query.set("code_challenge", request.codeChallenge);
  query.set("code_challenge_method", "S256");
  if (request.resource) {
    query.set("audience", request.resource);
    query.set("resource", request.resource);
  }
  return url.href;
}

export type StartOutcome = { ok: true; url: string } | { ok: false; status: string };

export interface PrepareOptions {
  // The flow's client was registered just now because the server refused or may have forgotten the old one.
  clientRenewed?: boolean;
}

// Writes the pending values for this tab and gives the authorization address.
export async function prepareAuthorization(tab: OAuthTab, state: OAuthState, redirectUri: string, options: PrepareOptions = {}): Promise<StartOutcome> {
  const clientId = state.clientRegistration?.client_id;
  const endpoint = state.authServerMetadata?.authorization_endpoint;
  if (!clientId || !endpoint) return { ok: false, status: "Configuration incomplete" };
  const mismatch = stateResourceMismatch(tab, state);
  if (mismatch) return { ok: false, status: mismatch };
  try {
    const authorizationEndpoint = checkedEndpoint(endpoint, "authorization endpoint");
    const tokenEndpoint = state.authServerMetadata?.token_endpoint;
    if (tokenEndpoint) checkedEndpoint(tokenEndpoint, "token endpoint");
    const verifier = createCodeVerifier();
    const flowState = createState();
    const resource = signInResource(tab, state);
    await savePendingAuthorization(
      {
        tabId: tab.id,
        projectPath: tab.projectPath ?? null,
        projectName: tab.projectName ?? null,
        serverUrl: tab.serverUrl ?? null,
        tokenEndpoint: tokenEndpoint ?? "",
        authorizationEndpoint,
        registrationEndpoint: state.authServerMetadata?.registration_endpoint ?? null,
        scopes: state.selectedScopes,
        clientId,
        resource,
        redirectUri,
        clientAuthMethod: state.clientRegistration?.token_endpoint_auth_method ?? null,
        ...(options.clientRenewed ? { clientRenewed: true } : {}),
      },
      flowState,
      verifier,
      state.clientRegistration?.client_secret ?? null,
    );
    const url = buildAuthorizationUrl({
      authorizationEndpoint,
      clientId,
      redirectUri,
      scopes: state.selectedScopes,
      state: flowState,
      codeChallenge: await codeChallengeS256(verifier),
      resource,
    });
    return { ok: true, url };
  } catch (error) {
    console.error("OAuth start failed:", errorText(error));
    return { ok: false, status: `Failed: ${errorText(error) || "Unknown error"}` };
  }
}

export const STARTED_IN_BROWSER = "OAuth flow started in browser";

// Opens the authorization in the system browser from the desktop shell; a plain browser page
// goes there itself. Gives the status line to show.
export async function openAuthorization(url: string): Promise<string> {
  if (isDesktopShell()) {
    await openInBrowser(url);
    return STARTED_IN_BROWSER;
  }
  window.location.assign(url);
  return "";
}
