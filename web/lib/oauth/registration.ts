// Dynamic client registration: asked directly first, then through the backend's proxy.
import { errorText, httpProxy, isDesktopShell } from "@/lib/bridge";
import { checkedEndpoint } from "./endpoints";
import { OAUTH_TAG, type ClientRegistration, type OAuthState } from "./types";

const JSON_HEADERS = { "Content-Type": "application/json" };

// The parsed reply, whatever its status.
export async function registerClient(endpoint: string, metadata: Record<string, unknown>): Promise<unknown> {
  const body = JSON.stringify(metadata);
  try {
    const response = await fetch(endpoint, { method: "POST", headers: JSON_HEADERS, body });
    return await response.json();
  } catch (direct) {
    if (!isDesktopShell()) throw new Error("CORS error - client registration requires the desktop app");
    console.log(OAUTH_TAG, `Direct registration failed (${errorText(direct)}), trying the backend proxy`);
    const reply = await httpProxy(endpoint, "POST", JSON_HEADERS, body);
    return JSON.parse(reply.body);
  }
}

export function registrationMetadata(clientName: string, redirectUri: string, scopes: string[]): Record<string, unknown> {
  return {
    client_name: clientName,
    redirect_uris: [redirectUri],
    grant_types: ["authorization_code", "refresh_token"],
    response_types: ["code"],
    scope: scopes.join(" "),
  };
}

export type RegistrationOutcome =
  | { ok: true; oauthState: OAuthState; status: string }
  | { ok: false; status: string };

const failure = (detail: string): RegistrationOutcome => ({ ok: false, status: `Registration failed: ${detail}` });

// Registers a client for a discovered server. A failed registration stores nothing: the caller
// keeps the state it had.
export async function registerOAuthClient(state: OAuthState, clientName: string, redirectUri: string): Promise<RegistrationOutcome> {
  const endpoint = state.authServerMetadata?.registration_endpoint;
  if (!endpoint) return { ok: false, status: "Dynamic registration not supported" };
  try {
    const reply = (await registerClient(
      checkedEndpoint(endpoint, "registration endpoint"),
      registrationMetadata(clientName, redirectUri, state.selectedScopes),
    )) as Record<string, unknown> | null;
    if (!reply || typeof reply !== "object" || typeof reply.client_id !== "string" || !reply.client_id) {
      const detail = reply && typeof reply === "object" ? reply.error_description || reply.error : null;
      return failure(typeof detail === "string" && detail ? detail : "Unknown error");
    }
    return { ok: true, oauthState: { ...state, clientRegistration: reply as ClientRegistration }, status: "✓ Client registered!" };
  } catch (error) {
    console.error("Registration failed:", errorText(error));
    return failure(errorText(error) || "Unknown error");
  }
}

// A client id the user typed: no secret, the redirect address in force.
export function typedClientState(current: OAuthState | null | undefined, discoveryAddress: string, clientId: string, redirectUri: string): OAuthState {
  return {
    authServerUrl: current?.authServerUrl || discoveryAddress,
    resourceMetadata: current?.resourceMetadata ?? null,
    authServerMetadata: current?.authServerMetadata ?? null,
    selectedScopes: current?.selectedScopes ?? [],
    currentToken: null,
    clientRegistration: { client_id: clientId.trim(), redirect_uris: [redirectUri] },
  };
}
