// The values an authorization leaves for its return. The verifier and the state are secrets: in
// the desktop shell they go to the protected credential store; in a plain browser, where that
// store lives in page memory and a full-page redirect would lose them, to this tab's session
// storage. Never to local storage. Both expire ten minutes after the start. Each tab's flow keeps
// its own values, so that flows of several tabs can wait at once: a return is matched to its flow
// by its state.
import { deleteSecret, errorText, getSecret, isDesktopShell, setSecret } from "@/lib/bridge";
import { OAUTH_TAG } from "./types";

export const OAUTH_TAB_ID_KEY = "oauth_tab_id";
export const OAUTH_REDIRECT_URI_KEY = "oauth_redirect_uri";
// The prefix of each flow's context; the list of the tabs whose flows may be waiting.
export const OAUTH_FLOW_CONTEXT_KEY = "oauth_flow_context";
export const OAUTH_FLOW_TABS_KEY = "oauth_flow_tabs";
export const PENDING_AUTHORIZATION_TTL_MS = 10 * 60 * 1000;

export const stateKey = (tabId: string) => `oauth_state_${tabId}`;
export const verifierKey = (tabId: string) => `oauth_code_verifier_${tabId}`;
export const clientSecretKey = (tabId: string) => `oauth_client_secret_${tabId}`;
const contextKey = (tabId: string) => `${OAUTH_FLOW_CONTEXT_KEY}_${tabId}`;
// The keys of flows that named no tab.
export const TABLESS_STATE_KEY = "oauth_state";
export const TABLESS_VERIFIER_KEY = "oauth_code_verifier";

// What the return needs besides the secrets, kept in session storage so that a browser-mode
// return still knows the project after the page was reloaded.
export interface FlowContext {
  tabId: string;
  projectPath: string | null;
  projectName: string | null;
  // The address of the project's server, for a return whose tab is gone.
  serverUrl?: string | null;
  tokenEndpoint: string;
  // With the scopes, what a later sign-in from the project chosen for a token whose tab is gone needs.
  authorizationEndpoint?: string | null;
  registrationEndpoint?: string | null;
  scopes?: string[];
  clientId: string;
  resource: string | null;
  redirectUri: string;
  clientAuthMethod?: string | null;
  // The flow's client was registered anew after a refusal: one more refusal is not answered with another.
  clientRenewed?: boolean;
}

interface ExpiringSecret {
  value: string;
  expiresAt: number;
}

function storages(): Storage[] {
  const found: Storage[] = [];
  for (const name of ["sessionStorage", "localStorage"] as const) {
    try {
      found.push(window[name]);
    } catch {
      // storage refused by the page's settings
    }
  }
  return found;
}

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

async function writeSecret(key: string, value: string): Promise<void> {
  const entry = JSON.stringify({ value, expiresAt: Date.now() + PENDING_AUTHORIZATION_TTL_MS } satisfies ExpiringSecret);
  if (isDesktopShell()) await setSecret(key, entry);
  else session()?.setItem(key, entry);
}

async function removeSecret(key: string): Promise<void> {
  session()?.removeItem(key);
  if (getSecret(key) !== null) {
    try {
      await deleteSecret(key);
    } catch (error) {
      console.error(OAUTH_TAG, "Failed to remove a pending authorization value:", errorText(error));
    }
  }
}

function parseExpiring(text: string): ExpiringSecret | null {
  try {
    const entry = JSON.parse(text) as ExpiringSecret;
    return entry && typeof entry.value === "string" && typeof entry.expiresAt === "number" ? entry : null;
  } catch {
    return null;
  }
}

// The states of the flows whose values expired since the page was loaded, with their tabs: a
// return of one of them is told that its sign-in expired.
const expiredStates = new Map<string, string>();

// A stored value in force: a `{value, expiresAt}` entry while it has not expired, or, where `plain`
// allows it (the values of older flows), the text itself. Anything else is removed; `onExpired`
// hears the value of an entry that expired.
async function valueInForce(
  text: string | null,
  plain: boolean,
  remove: () => void | Promise<void>,
  onExpired?: (value: string) => void,
): Promise<string | null> {
  if (text === null) return null;
  const entry = parseExpiring(text);
  if (entry && Date.now() <= entry.expiresAt) return entry.value;
  if (!entry && plain && text !== "") return text;
  console.log(OAUTH_TAG, "A pending authorization value expired");
  if (entry) onExpired?.(entry.value);
  await remove();
  return null;
}

// The secret while it has not expired; an expired one is removed.
async function readSecret(key: string, plain = false, onExpired?: (value: string) => void): Promise<string | null> {
  const text = isDesktopShell() ? getSecret(key) : session()?.getItem(key) ?? null;
  return valueInForce(text, plain, () => removeSecret(key), onExpired);
}

// A tab's own state; one that expired is noted for its return.
const readState = (tabId: string) => readSecret(stateKey(tabId), false, (value) => expiredStates.set(value, tabId));

// The tab-less state of an older flow: where the tab's own would be, else as plain text in session
// storage, then local storage.
async function readTablessState(): Promise<string | null> {
  const secret = await readSecret(TABLESS_STATE_KEY, true);
  if (secret !== null) return secret;
  for (const storage of storages()) {
    const value = await valueInForce(storage.getItem(TABLESS_STATE_KEY), true, () => storage.removeItem(TABLESS_STATE_KEY));
    if (value !== null) return value;
  }
  return null;
}

function readPlain(key: string): string | null {
  for (const storage of storages()) {
    const value = storage.getItem(key);
    if (value !== null) return value;
  }
  return null;
}

function writePlain(key: string, value: string): void {
  for (const storage of storages()) storage.setItem(key, value);
}

// The tabs whose flows may be waiting, oldest first, in session storage as the flows' contexts are.
function flowTabs(): string[] {
  try {
    const list: unknown = JSON.parse(session()?.getItem(OAUTH_FLOW_TABS_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((id): id is string => typeof id === "string" && id !== "") : [];
  } catch {
    return [];
  }
}

function writeFlowTabs(ids: string[]): void {
  if (ids.length) session()?.setItem(OAUTH_FLOW_TABS_KEY, JSON.stringify(ids));
  else session()?.removeItem(OAUTH_FLOW_TABS_KEY);
}

// `clientSecret` is kept with the flow's secrets, for a return that finds the flow's tab closed.
export async function savePendingAuthorization(context: FlowContext, state: string, verifier: string, clientSecret?: string | null): Promise<void> {
  await writeSecret(verifierKey(context.tabId), verifier);
  await writeSecret(stateKey(context.tabId), state);
  if (clientSecret) await writeSecret(clientSecretKey(context.tabId), clientSecret);
  else await removeSecret(clientSecretKey(context.tabId));
  writePlain(OAUTH_TAB_ID_KEY, context.tabId);
  writePlain(OAUTH_REDIRECT_URI_KEY, context.redirectUri);
  session()?.setItem(contextKey(context.tabId), JSON.stringify(context));
  writeFlowTabs([...flowTabs().filter((id) => id !== context.tabId), context.tabId]);
}

export interface PendingAuthorization {
  tabId: string | null;
  // The return's flow, whose values expired before it came back.
  expired?: boolean;
  expectedState: string | null;
  verifier: string | null;
  clientSecret: string | null;
  redirectUri: string | null;
  context: FlowContext | null;
}

function readContext(tabId: string): FlowContext | null {
  try {
    const text = session()?.getItem(contextKey(tabId));
    const context = text ? (JSON.parse(text) as FlowContext) : null;
    return context?.tabId === tabId ? context : null;
  } catch {
    return null;
  }
}

// The flow of `tabId`: its own state and verifier when both are there, else the tab-less ones.
async function pendingOf(tabId: string | null): Promise<PendingAuthorization> {
  const context = tabId ? readContext(tabId) : null;
  let expectedState = tabId ? await readState(tabId) : null;
  let verifier = tabId ? await readSecret(verifierKey(tabId)) : null;
  if (!expectedState || !verifier) {
    expectedState = await readTablessState();
    verifier = await readSecret(TABLESS_VERIFIER_KEY, true);
  }
  return {
    tabId,
    expectedState,
    verifier,
    clientSecret: tabId ? await readSecret(clientSecretKey(tabId)) : null,
    redirectUri: context?.redirectUri ?? readPlain(OAUTH_REDIRECT_URI_KEY),
    context,
  };
}

// The flow whose state `received` is; when none is, the flow that was started last (whose state
// then does not match).
export async function readPendingAuthorization(received: string | null = null): Promise<PendingAuthorization> {
  const latest = readPlain(OAUTH_TAB_ID_KEY) ?? flowTabs().at(-1) ?? null;
  if (received) {
    for (const tabId of new Set([...(latest ? [latest] : []), ...flowTabs().reverse()])) {
      if ((await readState(tabId)) === received) return pendingOf(tabId);
    }
    const expiredTab = expiredStates.get(received);
    if (expiredTab !== undefined) {
      // The flow's other secrets have expired with its state: reading them removes them.
      for (const key of [verifierKey(expiredTab), clientSecretKey(expiredTab)]) await readSecret(key);
      return { ...emptyPending(expiredTab), expired: true, context: readContext(expiredTab) };
    }
  }
  return pendingOf(latest);
}

const emptyPending = (tabId: string | null): PendingAuthorization => ({
  tabId, expectedState: null, verifier: null, clientSecret: null, redirectUri: null, context: null,
});

// Removes a flow's values and the tab-less ones; the shared ones only while they still name this
// tab (`null`: a flow that named no tab, while none is named).
export async function clearPendingAuthorization(tabId: string | null): Promise<void> {
  const own = tabId ? [verifierKey(tabId), stateKey(tabId), clientSecretKey(tabId)] : [];
  for (const key of [...own, TABLESS_VERIFIER_KEY, TABLESS_STATE_KEY]) await removeSecret(key);
  for (const storage of storages()) storage.removeItem(TABLESS_STATE_KEY);
  if (readPlain(OAUTH_TAB_ID_KEY) === tabId) {
    for (const storage of storages()) {
      storage.removeItem(OAUTH_TAB_ID_KEY);
      storage.removeItem(OAUTH_REDIRECT_URI_KEY);
    }
  }
  if (tabId) {
    session()?.removeItem(contextKey(tabId));
    writeFlowTabs(flowTabs().filter((id) => id !== tabId));
  }
}
