// Starting a sign-in in the browser: a new client first when the server may have forgotten the
// old one, a check that the authorization endpoint knows the client, then the browser.
import { errorText, httpProxy, isDesktopShell } from "@/lib/bridge";
import { buildAuthorizationUrl, openAuthorization, prepareAuthorization, STARTED_IN_BROWSER } from "./authorization";
import type { RefusedClient } from "./callback";
import { clientPlan, holdsToken, offersRegistration, refusedClientText, refusesClient } from "./client-renewal";
import { checkedEndpoint } from "./endpoints";
import { codeChallengeS256, createCodeVerifier, createState } from "./pkce";
import { registerOAuthClient } from "./registration";
import { signInResource, stateResourceMismatch } from "./resource";
import { pendingStepUp, stepUpScopes } from "./step-up";
import { OAUTH_TAG, type OAuthState, type OAuthTab } from "./types";

export interface SignInStart {
  tab: OAuthTab;
  state: OAuthState;
  redirectUri: string;
  // The display name of a new registration when the old one names none.
  clientName: string;
  // Keeps the tab's new OAuth state once a new client is registered.
  save: (state: OAuthState) => void | Promise<void>;
  // The flow before this one ended with invalid_client.
  clientRefused?: boolean;
}

// Asks the authorization endpoint, through the backend, whether it knows the client, with a state
// and challenge of its own so that a code it may issue is of no use to anyone. Only the desktop
// shell can ask (the page's own request would be refused across origins); any answer but a
// refusal of the client counts as known, also a redirect the backend does not follow.
export async function authorizationRefusesClient(tab: OAuthTab, state: OAuthState, redirectUri: string): Promise<boolean> {
  const clientId = state.clientRegistration?.client_id;
  const endpoint = state.authServerMetadata?.authorization_endpoint;
  if (!isDesktopShell() || !clientId || !endpoint) return false;
  try {
    const url = buildAuthorizationUrl({
      authorizationEndpoint: checkedEndpoint(endpoint, "authorization endpoint"),
      clientId,
      redirectUri,
      scopes: state.selectedScopes,
      state: createState(),
      codeChallenge: await codeChallengeS256(createCodeVerifier()),
      resource: signInResource(tab, state),
    });
    const reply = await httpProxy(url, "GET", {}, null);
    return refusesClient(reply.status, reply.body);
  } catch {
    return false;
  }
}

type Registered = { ok: true; state: OAuthState } | { ok: false; status: string };

async function registerAnew(start: SignInStart, state: OAuthState): Promise<Registered> {
  const named = state.clientRegistration?.client_name;
  const clientName = typeof named === "string" && named ? named : start.clientName;
  console.log(OAUTH_TAG, "Registering a new client before the sign-in");
  const outcome = await registerOAuthClient(state, clientName, start.redirectUri);
  if (!outcome.ok) return outcome;
  await start.save(outcome.oauthState);
  return { ok: true, state: outcome.oauthState };
}

const refused = (state: OAuthState) => refusedClientText(state.clientRegistration?.client_id ?? "", offersRegistration(state));

// Answers the status line: "OAuth flow started in browser" once the browser was asked to open.
export async function startSignIn(start: SignInStart): Promise<string> {
  let state = start.state;
  let renewed = false;
  // Nothing is registered or opened for a server that the metadata does not name.
  const mismatch = stateResourceMismatch(start.tab, state);
  if (mismatch) return mismatch;
  // A server that asked for more scope: this sign-in asks for the held scopes and those.
  const stepUp = pendingStepUp(start.tab.auth);
  if (stepUp) {
    state = { ...state, selectedScopes: stepUpScopes(state, stepUp) };
    console.log(OAUTH_TAG, "Signing in again for more scope");
    await start.save(state);
  }
  const plan = clientPlan({
    state,
    signInAsked: Boolean(start.tab.signInAsked),
    tokenHeld: holdsToken(start.tab.auth),
    clientRefused: Boolean(start.clientRefused),
  });
  if (plan === "refused") return refused(state);
  if (plan === "register") {
    const registered = await registerAnew(start, state);
    if (!registered.ok) return registered.status;
    ({ state } = registered);
    renewed = true;
  }
  if (await authorizationRefusesClient(start.tab, state, start.redirectUri)) {
    console.log(OAUTH_TAG, "The authorization endpoint refused the client id");
    if (renewed || !offersRegistration(state)) return refused(state);
    const registered = await registerAnew(start, state);
    if (!registered.ok) return registered.status;
    ({ state } = registered);
    renewed = true;
  }
  const prepared = await prepareAuthorization(start.tab, state, start.redirectUri, { clientRenewed: renewed });
  if (!prepared.ok) return prepared.status;
  try {
    return await openAuthorization(prepared.url);
  } catch (error) {
    console.error("OAuth start failed:", errorText(error));
    return `Failed: ${errorText(error) || "Unknown error"}`;
  }
}

// After the server refused a flow's client (invalid_client): a new client and a new start in the
// browser, unless the refused client was already a new one. Answers the message to show.
export async function signInAgainWithNewClient(
  refusal: RefusedClient,
  failure: string,
  options: Pick<SignInStart, "redirectUri" | "clientName" | "save">,
): Promise<string> {
  const { oauthState } = refusal;
  if (refusal.renewedAlready) return `${failure}. ${refused(oauthState)}`;
  const status = await startSignIn({ ...options, tab: refusal.tab, state: oauthState, clientRefused: true });
  if (status !== STARTED_IN_BROWSER) return `${failure}. ${status}`;
  const refusedId = oauthState.clientRegistration?.client_id ?? "";
  return `${failure}. The server answered invalid_client for the client id ${refusedId}: a new client was registered and the sign-in started again in the browser.`;
}
