import type { OAuthProjectAuth } from "./types";

export type OAuthPanel = "discover" | "client" | "ready" | null;

// The OAuth panel a card shows: discovery, client setup, or ready to authorize. A server that
// announced its discovery and has no metadata yet shows none.
export function oauthPanel(auth: OAuthProjectAuth | null | undefined): OAuthPanel {
  const state = auth?.oauthState;
  if (state?.clientRegistration) return "ready";
  if (state?.authServerMetadata) return "client";
  return auth?.oauthDiscovery ? null : "discover";
}

export function hasOAuthToken(auth: OAuthProjectAuth | null | undefined): boolean {
  return typeof auth?.oauthState?.currentToken?.access_token === "string";
}

// A token the server still takes: held, and the server has not refused the tab since.
export function hasActiveSession(tab: { signInAsked?: boolean; auth?: OAuthProjectAuth | null }): boolean {
  return hasOAuthToken(tab.auth) && !tab.signInAsked;
}

// Reset drops the OAuth state, the bearer token it set and a step-up for more scope; the API key stays.
export function authAfterReset(auth: OAuthProjectAuth): OAuthProjectAuth {
  const { oauthState: _state, jwtToken: _token, scopeStepUp: _stepUp, ...kept } = auth;
  return kept;
}
