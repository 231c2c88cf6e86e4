// Finishing an authorization when its callback returns: the state is checked before anything is
// sent, the code is exchanged with the flow's own verifier, and the token is saved only to the
// project whose authorization produced it. The flow's pending values are removed only once its
// token has been saved; a failed callback leaves them (they expire by themselves).
import { DESKTOP_OAUTH_REDIRECT_URI, errorText, type OAuthCallbackParams } from "@/lib/bridge";
import { checkedEndpoint } from "./endpoints";
import { clearPendingAuthorization, readPendingAuthorization, type PendingAuthorization } from "./pending";
import { signInResource, tokenTakers } from "./resource";
import { pendingStepUp, unionScopes } from "./step-up";
import { exchangeCode, TokenExchangeError, unusableTokenType } from "./token";
import type { ClientRegistration, OAuthState, OAuthTab, OAuthTabs, TokenResponse } from "./types";

export const CALLBACK_TAG = "[Global OAuth Handler]";

// Desktop returns come by deep link and are exchanged through the backend; browser returns come
// to the callback page and are exchanged from the page.
export type CallbackMode = "desktop" | "browser";

// A token whose flow's tab is gone, waiting for the user to choose the project it is for.
export interface ReceivedToken {
  accessToken: string;
  tokenResponse: TokenResponse;
  oauthState: OAuthState;
  // Where it came from: the name of the flow's project and its server's address, when known.
  projectName: string | null;
  server: string | null;
  // The server it was issued for: only a tab of that server may take it (any, when not known).
  resource: string | null;
}

// A flow whose client the server refused (invalid_client), for a sign-in with a new client.
export interface RefusedClient {
  tab: OAuthTab;
  oauthState: OAuthState;
  // The refused client was itself registered anew after a refusal.
  renewedAlready: boolean;
}

// `message` is empty for a desktop return that no flow of the studio is waiting for: such a link
// shows nothing. A failed return of the flow that was started names its tab, whose card then
// says how it ended.
export type CallbackOutcome =
  | { ok: true; tabId: string; projectName: string | null; message: string }
  | { ok: true; tabId: null; received: ReceivedToken; message: "" }
  | { ok: false; message: string; tabId?: string; refusedClient?: RefusedClient };

export const INVALID_CLIENT = "invalid_client";

// A return whose flow's tab is gone, with no open tab of the server its token would be for: its
// code is not exchanged.
export const SIGN_IN_PROJECT_CLOSED = "The sign-in's project is no longer open: nothing was exchanged or saved. Open the project and sign in again from its card.";
// A return that came back after its flow's values expired.
export const SIGN_IN_EXPIRED = "The sign-in expired: start it again.";

const TEXTS = {
  desktop: {
    denied: "OAuth error: ",
    state: "Invalid state parameter. Please try again.",
    noToken: (detail: string | null) => `Token exchange error: ${detail || "Access token not received"}`,
    success: (name: string | null) => `✅ Authorization successful! Token saved to ${name || "project"}.`,
    thrown: "OAuth error: ",
  },
  browser: {
    denied: "Authorization failed: ",
    state: "Invalid state parameter. Possible CSRF attack.",
    noToken: () => "Access token not received",
    success: () => "Authorization successful! Redirecting...",
    thrown: "Error: ",
  },
};

const text = (value: unknown): string | null => (typeof value === "string" && value ? value : null);

// The tab the flow was started for: by its id, else (after a browser reload) by its project path.
// A tab whose project differs from the flow's is not it.
function flowTab(pending: PendingAuthorization, tabs: OAuthTabs): OAuthTab | undefined {
  const byId = pending.tabId ? tabs.getTab(pending.tabId) : undefined;
  const path = pending.context?.projectPath ?? null;
  if (byId) return !path || !byId.projectPath || byId.projectPath === path ? byId : undefined;
  return path ? tabs.getTabByProjectPath(path) : undefined;
}

// The flow's OAuth state: the tab's own, else one rebuilt from the flow's context (with the
// client's secret kept for the flow, when it has one), else the studio-wide one.
function flowState(tab: OAuthTab | undefined, pending: PendingAuthorization, tabs: OAuthTabs): OAuthState | null {
  const own = tab?.auth?.oauthState;
  if (own) return own;
  const context = pending.context;
  if (!context) return tabs.studioOAuthState?.() ?? null;
  return {
    authServerUrl: "",
    resourceMetadata: context.resource ? { resource: context.resource } : null,
    authServerMetadata: {
      token_endpoint: context.tokenEndpoint,
      ...(context.authorizationEndpoint ? { authorization_endpoint: context.authorizationEndpoint } : {}),
      ...(context.registrationEndpoint ? { registration_endpoint: context.registrationEndpoint } : {}),
    },
    clientRegistration: {
      client_id: context.clientId,
      ...(pending.clientSecret ? { client_secret: pending.clientSecret } : {}),
      ...(context.clientAuthMethod ? { token_endpoint_auth_method: context.clientAuthMethod } : {}),
    },
    selectedScopes: context.scopes ?? [],
    currentToken: null,
  };
}

// The tab of the started flow when the return carries that flow's state; a return with any other
// state is not that flow's and changes no card.
function returnedTab(callback: OAuthCallbackParams, pending: PendingAuthorization, tabs: OAuthTabs): string | undefined {
  if (!callback.state || callback.state !== pending.expectedState) return undefined;
  return flowTab(pending, tabs)?.id;
}

// A failed return, naming the flow's tab when it is that flow's.
const failedReturn = (message: string, tabId: string | undefined): CallbackOutcome => ({ ok: false, message, ...(tabId ? { tabId } : {}) });

// The projects a token whose tab is gone may go to: the tabs with a project path or a connection,
// and of those, when the token's resource is known, only the tabs of that server.
export function receivingTabs<T extends OAuthTab>(tabs: readonly T[], resource: string | null): T[] {
  const open = tabs.filter((tab) => tab.projectPath || tab.isConnected);
  return resource ? tokenTakers(open, resource) : open;
}

function logSelection(count: number): void {
  const line = count > 1 ? "Multiple projects detected" : count === 1 ? "Single project" : "No projects connected";
  console.log(`${CALLBACK_TAG} ${line}, showing selection dialog`);
}

function logReceived(callback: OAuthCallbackParams): void {
  console.log(`${CALLBACK_TAG} Received callback:`, {
    hasCode: Boolean(callback.code),
    hasState: Boolean(callback.state),
    hasError: Boolean(callback.error),
  });
}

async function finish(
  callback: OAuthCallbackParams,
  pending: PendingAuthorization,
  tabs: OAuthTabs,
  mode: CallbackMode,
  origin: string,
): Promise<CallbackOutcome> {
  const texts = TEXTS[mode];
  if (pending.expired) return failedReturn(SIGN_IN_EXPIRED, pending.tabId && tabs.getTab(pending.tabId) ? pending.tabId : undefined);
  const tabId = returnedTab(callback, pending, tabs);
  const fail = (message: string) => failedReturn(message, tabId);
  // Any page can open the deep link: one that no started flow waits for is only noted.
  if (mode === "desktop" && !pending.expectedState) {
    console.log(`${CALLBACK_TAG} Ignoring a return that no authorization is waiting for`);
    return fail("");
  }
  const stateMatches = Boolean(callback.state) && callback.state === pending.expectedState;
  // The client's refusal by the authorization is acted on only for the flow that was started.
  const refusedClient = (message: string): CallbackOutcome => {
    const tab = flowTab(pending, tabs);
    const state = tab ? flowState(tab, pending, tabs) : null;
    if (!tab || !state || !stateMatches) return fail(message);
    return { ok: false, message, refusedClient: { tab, oauthState: state, renewedAlready: Boolean(pending.context?.clientRenewed) } };
  };
  if (callback.error) {
    const denied = `${texts.denied}${callback.error_description || callback.error}`;
    return callback.error === INVALID_CLIENT ? refusedClient(denied) : fail(denied);
  }
  // A desktop return of an older flow that named no tab, or whose tab has been closed, is
  // exchanged and then offered to a chosen project.
  if (!pending.tabId && mode === "browser") return fail("Project context lost. Please try authorization again from the Authentication page.");
  const tab = flowTab(pending, tabs);
  if (!tab && mode === "browser") return fail("Project not found. Please try again.");
  // A flow whose tab is gone, with no record of its server left (the studio was restarted since).
  if (!tab && pending.tabId && !pending.context && stateMatches) return fail(SIGN_IN_PROJECT_CLOSED);
  const state = flowState(tab, pending, tabs);
  if (!state) return fail("OAuth configuration not found for this project.");
  console.log(`${CALLBACK_TAG} State check:`, {
    tabId: pending.tabId,
    hasExpected: Boolean(pending.expectedState),
    hasReceived: Boolean(callback.state),
    matches: Boolean(callback.state) && callback.state === pending.expectedState,
  });
  if (!stateMatches) return fail(texts.state);
  if (!callback.code) return fail("Authorization code not received");
  if (!pending.verifier) return fail("Code verifier not found. Please try again.");
  const registration: ClientRegistration | null = state.clientRegistration;
  if (!registration?.client_id) return fail("Client ID not found. Please register again.");
  const endpoint = state.authServerMetadata?.token_endpoint;
  if (!endpoint) return fail("Token endpoint not found in server metadata");

  console.log(`${CALLBACK_TAG} Exchanging code for tokens...`);
  // The resource the authorization asked for: the server's own address.
  const resource = pending.context?.resource ?? signInResource({ serverUrl: tab?.serverUrl }, state);
  // A token whose tab is gone goes only to a tab of its server: with none open it is not asked for.
  const takers = tab ? [] : receivingTabs(tabs.list?.() ?? [], resource);
  if (!tab && resource && takers.length === 0) return fail(SIGN_IN_PROJECT_CLOSED);
  let reply: TokenResponse;
  try {
    reply = await exchangeCode(
      checkedEndpoint(endpoint, "token endpoint"),
      {
        code: callback.code,
        redirectUri: pending.redirectUri ?? (mode === "desktop" ? DESKTOP_OAUTH_REDIRECT_URI : `${origin}/auth/callback`),
        registration,
        codeVerifier: pending.verifier,
        resource,
      },
      mode === "desktop",
    );
  } catch (error) {
    if (error instanceof TokenExchangeError && error.code === INVALID_CLIENT) return refusedClient(error.message);
    throw error;
  }
  const accessToken = text(reply.access_token);
  console.log(`${CALLBACK_TAG} Token response has an access token:`, Boolean(accessToken));
  if (!accessToken) return fail(texts.noToken(text(reply.error_description) ?? text(reply.error)));
  const refusedType = unusableTokenType(reply);
  if (refusedType) return fail(refusedType);

  if (!tab) {
    logSelection(takers.length);
    const context = pending.context;
    const server = context?.serverUrl || resource || null;
    const received = { accessToken, tokenResponse: reply, oauthState: state, projectName: context?.projectName ?? null, server, resource: resource ?? null };
    return { ok: true, tabId: null, received, message: "" };
  }
  const projectName = tab.projectName ?? pending.context?.projectName ?? null;
  console.log(`${CALLBACK_TAG} Saving token to project:`, projectName);
  const stepUp = pendingStepUp(tab.auth);
  await tabs.updateTabAuth(tab.id, {
    jwtToken: accessToken,
    oauthState: { ...state, currentToken: reply },
    // A step-up's token: a refusal of it for the same scopes is then said once, not asked again.
    ...(stepUp ? { scopeStepUp: { ...stepUp, signedInWith: unionScopes(pending.context?.scopes ?? state.selectedScopes, stepUp.scopes) } } : {}),
  });
  return { ok: true, tabId: tab.id, projectName, message: texts.success(projectName) };
}

// Handles one callback. Never throws: every failure comes back as the message to show.
export async function completeAuthorization(
  callback: OAuthCallbackParams,
  tabs: OAuthTabs,
  mode: CallbackMode,
  origin = window.location.origin,
): Promise<CallbackOutcome> {
  logReceived(callback);
  let pending: PendingAuthorization | null = null;
  try {
    pending = await readPendingAuthorization(callback.state);
    const outcome = await finish(callback, pending, tabs, mode, origin);
    if (outcome.ok) await clearPendingAuthorization(pending.tabId);
    return outcome;
  } catch (error) {
    const tabId = pending ? returnedTab(callback, pending, tabs) : undefined;
    if (error instanceof TokenExchangeError) return failedReturn(error.message, tabId);
    console.error(`${mode === "desktop" ? CALLBACK_TAG + " Error:" : "OAuth callback error:"}`, errorText(error));
    return failedReturn(`${TEXTS[mode].thrown}${errorText(error) || "Unknown error occurred"}`, tabId);
  }
}
