// When a sign-in needs a new client: a server that refused the session may have forgotten the
// client it registered, and one that answers invalid_client certainly has.
import type { ClientRegistration, OAuthProjectAuth, OAuthState } from "./types";

// A client id typed in by the user is kept as exactly these members; a registration reply has more.
const TYPED_CLIENT_MEMBERS = new Set(["client_id", "redirect_uris"]);

export function isRegisteredClient(registration: ClientRegistration | null | undefined): boolean {
  return Boolean(registration?.client_id) && Object.keys(registration!).some((member) => !TYPED_CLIENT_MEMBERS.has(member));
}

export const offersRegistration = (state: OAuthState | null | undefined) => Boolean(state?.authServerMetadata?.registration_endpoint);

// A token the tab holds from an earlier sign-in (the bearer token or the OAuth one).
export function holdsToken(auth: OAuthProjectAuth | null | undefined): boolean {
  return Boolean(auth?.jwtToken) || typeof auth?.oauthState?.currentToken?.access_token === "string";
}

export interface ClientSituation {
  state: OAuthState | null | undefined;
  // The tab's server refused it and asks for a sign-in.
  signInAsked: boolean;
  // It was signed in before: the sign-in now starts again after a refusal.
  tokenHeld: boolean;
  // The token endpoint or the authorization answered invalid_client for the tab's client.
  clientRefused: boolean;
}

// "keep": go on with the tab's client; "register": register a new one first; "refused": the
// client was refused and the server offers no registration, so the user has to give another.
export type ClientPlan = "keep" | "register" | "refused";

export function clientPlan({ state, signInAsked, tokenHeld, clientRefused }: ClientSituation): ClientPlan {
  const canRegister = offersRegistration(state);
  if (clientRefused) return canRegister ? "register" : "refused";
  // A sign-in started again after a refusal: the server may have forgotten its registered client
  // with its tokens. A client the user typed in is theirs to change.
  if (signInAsked && tokenHeld && canRegister && isRegisteredClient(state?.clientRegistration)) return "register";
  return "keep";
}

// An answer of the authorization or token endpoint that refuses the client id: a 4xx whose JSON
// body names invalid_client, or whose page says it.
export function refusesClient(status: number, body: string): boolean {
  if (status < 400 || status >= 500) return false;
  try {
    const parsed: unknown = JSON.parse(body);
    if (parsed && typeof parsed === "object") return (parsed as { error?: unknown }).error === "invalid_client";
  } catch {
    // not JSON: an error page
  }
  return /(^|[^a-z_])invalid_client([^a-z_]|$)/.test(body);
}

export function refusedClientText(clientId: string, canRegister: boolean): string {
  const refused = `The authorization server refused the client id ${clientId} (invalid_client).`;
  return canRegister ? `${refused} A newly registered client was refused too.` : `${refused} It offers no registration: choose Reset and enter a client id it knows.`;
}
