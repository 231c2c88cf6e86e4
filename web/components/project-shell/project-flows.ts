import { trackEvent, ANALYTICS_EVENTS } from "@/lib/analytics";
import { CONNECT_ABANDONED_TEXT } from "@/lib/api/connection-flow";
import { challengeDiscovery, knowsOAuth, refusalAsksForSignIn, refusalOf, type Refusal } from "@/lib/oauth/challenge";
import { wellKnownResourceMetadata, type WellKnownMetadata } from "@/lib/oauth/discovery";
import { nextStepUp, stepUpText } from "@/lib/oauth/step-up";
import { bearerTokenOf } from "@/lib/shell-logic/http-headers";
import type { OAuthState } from "@/lib/oauth/types";
import { PROJECT_SWITCHED_EVENT, takeKeptTabs, useProjectTabStore, useStudioStore, type ProjectRecord, type ProjectTab } from "@/lib/stores";
import { connectionApi, connectionErrorText, bearerTokenSource, connectRecord, withWidgetsPort } from "./connection-api";

// The flows through which the switcher and the start screen open, switch and close project tabs.
// A result is applied to whatever tab still carries the id the flow started with.

const tabs = () => useProjectTabStore.getState();
const studio = () => useStudioStore.getState();
const typeOf = (record: ProjectRecord) => record.connectionType ?? "zandor";
const nowIso = () => new Date().toISOString();

export function dispatchProjectSwitched(): void {
  window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT));
}

function setConnected(connected: boolean): void {
  studio().setConnection({ ...studio().connection, connected, status: connected ? "connected" : "disconnected" });
}

// The refusal in a failure's text when it asks the tab's server for a sign-in; null otherwise.
function signInRefusal(tab: ProjectTab, text: string): Refusal | null {
  const refusal = typeOf(tab.project) === "http" ? refusalOf(text) : null;
  return refusalAsksForSignIn(refusal, knowsOAuth(tab.auth)) ? refusal : null;
}

// A refusal that named the server's OAuth metadata leaves it on the tab: the authentication page
// starts its discovery there. `atWellKnown`: found at the server's well-known address instead.
function keepRefusal(tab: ProjectTab, refusal: Refusal, atWellKnown = false): void {
  console.log("[ProjectSwitcher] The server asks for OAuth sign-in:", tab.project.name);
  if (refusal.metadata) tabs().updateTabAuth(tab.id, { oauthDiscovery: challengeDiscovery(refusal.metadata, tab.project.url ?? "", atWellKnown) });
}

// A connect refused with a Bearer challenge that named no metadata, by a server whose OAuth the
// tab does not know: what the server's well-known addresses hold (a document that names it, or
// the refusal of one that names another server).
async function wellKnownMetadataOf(tab: ProjectTab, text: string): Promise<WellKnownMetadata | null> {
  const refusal = typeOf(tab.project) === "http" ? refusalOf(text) : null;
  if (!refusal?.bearerOnly || !tab.project.url || knowsOAuth(tab.auth)) return null;
  const found = await wellKnownResourceMetadata(tab.project.url);
  console.log("[ProjectSwitcher] OAuth metadata at the server's well-known address:", found ? ("address" in found ? "found" : "for another server") : "none");
  return found;
}

// A refusal for want of scope is a step-up: kept on the tab, for the next sign-in to ask for more.
// Answers the kept record.
function keepStepUp(tab: ProjectTab, refusal: Refusal) {
  const stepUp = nextStepUp(tab.auth.scopeStepUp, refusal);
  tabs().updateTabAuth(tab.id, { scopeStepUp: stepUp });
  return stepUp;
}

// What a connect refused with the bearer token it sent says first, above the technical text.
export function refusedBearerText(status: number, source: "headers" | "tab"): string {
  const refused = `The server refused the bearer token (HTTP ${status}).`;
  if (source === "tab") return `${refused} Change the token on the Authentication page.`;
  return `${refused} It was given in the server's headers when the server was added: set the right token on the Authentication page, which is sent in its place from the next connect.`;
}

// What a connect refused with 401 and no token sent says first, when no sign-in is offered: a
// bearer token set on the Authentication page goes on the connection, any other header only with
// the server's own headers.
export const CREDENTIALS_ASKED_TEXT =
  "The server asks for credentials (HTTP 401) and names no OAuth sign-in. Set its bearer token on the Authentication page, which is sent from the next connect. A server that wants another header (an API key such as X-API-Key) takes it only from the headers it was added with: remove it and add it again with that header under Custom Headers.";

// Said besides when the tab holds an API key: it never went on the connection.
export const API_KEY_NOT_SENT_TEXT = "The API key set on the Authentication page goes only into tool calls, not into the connection.";

// `refusal`: why the metadata at the server's well-known address was not used.
function explainedFailure(tab: ProjectTab, text: string, refusal: string | null = null): string {
  const refused = typeOf(tab.project) === "http" ? refusalOf(text) : null;
  if (!refused) return text;
  const source = bearerTokenSource(tab.project, tab.auth);
  if (source) return `${refusedBearerText(refused.status, source)}\n${text}`;
  if (refusal) return `${refusal}\n${text}`;
  if (refused.status !== 401) return text;
  return `${CREDENTIALS_ASKED_TEXT}${tab.auth.apiKey ? ` ${API_KEY_NOT_SENT_TEXT}` : ""}\n${text}`;
}

async function markFailed(tabId: string, error: unknown): Promise<void> {
  const text = connectionErrorText(error);
  // A connect given up by a disconnect of its key is no failure of the tab's server.
  if (text === CONNECT_ABANDONED_TEXT) {
    tabs().updateTabConnection(tabId, { isConnecting: false });
    return;
  }
  const before = tabs().tabs.find((t) => t.id === tabId);
  // The tab stays connecting while its server's well-known addresses are asked.
  const atWellKnown = before ? await wellKnownMetadataOf(before, text) : null;
  tabs().updateTabConnection(tabId, { isConnected: false, isConnecting: false, connectionError: text });
  const tab = tabs().tabs.find((t) => t.id === tabId);
  if (!tab) return;
  if (atWellKnown && "address" in atWellKnown) {
    keepRefusal(tab, { ...refusalOf(text)!, metadata: atWellKnown.address }, true);
    return;
  }
  const refusal = signInRefusal(tab, text);
  if (!refusal) {
    const explained = explainedFailure(tab, text, atWellKnown && "refusal" in atWellKnown ? atWellKnown.refusal : null);
    if (explained !== text) tabs().updateTabConnection(tabId, { connectionError: explained });
    return;
  }
  keepRefusal(tab, refusal);
  if (!refusal.insufficientScope) return;
  // The token of a step-up refused again: said in plain words, and no sign-in asked for again.
  const stepUp = keepStepUp(tab, refusal);
  if (stepUp.refusedAgain) {
    const plain = `${stepUpText(tab.auth.oauthState as OAuthState | undefined, stepUp)}\n${text}`;
    tabs().updateTabConnection(tabId, { connectionError: plain });
  }
}

// A connected server that has ended: its tab is disconnected with the server's text as its error
// (so "Connect" starts it again), and the pages reload without it.
export function markServerEnded(key: string, message: string): void {
  const tab = tabs().getTabByProjectPath(key);
  if (!tab) return;
  tabs().updateTabConnection(tab.id, { isConnected: false, isConnecting: false, connectionError: message });
  if (tabs().activeTabId === tab.id) setConnected(false);
  dispatchProjectSwitched();
}

// Marks the tabs of ended servers while the shell is mounted; answers the function that stops.
export function watchEndedServers(): () => void {
  return connectionApi().onServerEnded?.(markServerEnded) ?? (() => {});
}

// Keeps the handshake attempt of each connecting tab while the shell is mounted.
export function watchConnectAttempts(): () => void {
  return connectionApi().onConnectAttempt?.((key, attempt) => {
    const tab = tabs().getTabByProjectPath(key);
    if (tab) tabs().updateTabConnection(tab.id, { connectionAttempt: attempt });
  }) ?? (() => {});
}

// A connected server that refused a request's credentials in a way that asks for a sign-in (a
// token it no longer takes): the tab is disconnected with the refusal as its error, as if its
// connect had been refused, so that every page shows the sign-in it asks for. Other refusals are
// only the request's failure.
export async function markRequestRefused(key: string, message: string): Promise<void> {
  const tab = tabs().getTabByProjectPath(key);
  const refusal = tab && tab.isConnected && !tab.isConnecting ? signInRefusal(tab, message) : null;
  if (!tab || !refusal) return;
  keepRefusal(tab, refusal);
  // Refused for want of scope: the token still serves the rest, so the tab stays connected and
  // only the request fails; the step-up waits for a sign-in with more scope.
  if (refusal.insufficientScope) {
    console.log("[ProjectSwitcher] The server asks for more scope:", tab.project.name);
    keepStepUp(tab, refusal);
    return;
  }
  console.log("[ProjectSwitcher] The server refused the session's credentials:", tab.project.name);
  tabs().updateTabConnection(tab.id, { isConnected: false, isConnecting: false, connectionError: message });
  if (tabs().activeTabId === tab.id) setConnected(false);
  await connectionApi().disconnectProject(key);
  dispatchProjectSwitched();
}

// Marks the tabs whose server refused a request while the shell is mounted.
export function watchRefusedRequests(): () => void {
  return connectionApi().onRequestRefused?.((key, message) => void markRequestRefused(key, message)) ?? (() => {});
}

// Tabs added whose first connect failed (a server that asked for a sign-in first): their record
// enters the recent list once they connect, as it does for a tab whose first connect worked.
const unrecordedTabs = new Set<string>();

// Connects an existing tab (a switch, "Retry connection", the reconnection after a removal).
export async function connectTab(tabId: string): Promise<void> {
  const tab = tabs().tabs.find((t) => t.id === tabId);
  if (!tab) return;
  const { project } = tab;
  const api = connectionApi();
  tabs().updateTabConnection(tabId, { isConnecting: true, connectionError: null });
  console.log(`[ProjectSwitcher] Connecting to ${typeOf(project)} project:`, project.path);
  try {
    await connectRecord(api, project, tab.auth);
    api.setActiveProject(project.path);
    const connected = withWidgetsPort(api, project);
    tabs().updateTabProject(tabId, connected);
    tabs().updateTabConnection(tabId, { isConnected: true, isConnecting: false });
    if (unrecordedTabs.delete(tabId)) tabs().addRecentProject({ ...connected, lastConnected: nowIso() });
    setConnected(true);
    console.log("[ProjectSwitcher] Connected to project:", project.name);
  } catch (error) {
    console.log("[ProjectSwitcher] Failed to connect:", connectionErrorText(error));
    await markFailed(tabId, error);
    setConnected(false);
  }
}

// After a sign-in an HTTP tab connects again at once, now with its token; the active tab stays
// the active connection.
export async function reconnectWithToken(tabId: string): Promise<void> {
  const tab = tabs().tabs.find((t) => t.id === tabId);
  if (!tab || typeOf(tab.project) !== "http" || tab.isConnecting) return;
  const api = connectionApi();
  const active = tabs().getActiveTab();
  console.log("[ProjectSwitcher] Reconnecting with the new token:", tab.project.name);
  if (api.isConnectedTo(tab.project.path)) await api.disconnectProject(tab.project.path);
  await connectTab(tabId);
  if (active && active.id !== tabId && api.isConnectedTo(active.project.path)) {
    api.setActiveProject(active.project.path);
    setConnected(true);
  }
  dispatchProjectSwitched();
}

export interface SwitchCallbacks {
  // Called once the switch has begun, with the tab being switched to, or null when it is done.
  onSwitching?: (tabId: string | null) => void;
}

// A row click in the "Select Project" dialog. Answers false when only the dialog needs closing.
export function switchToTab(tabId: string, { onSwitching }: SwitchCallbacks = {}): boolean {
  const store = tabs();
  const wasAllMode = store.isAllMode;
  if (wasAllMode) store.setAllMode(false);
  if (store.activeTabId === tabId && !wasAllMode) return false;
  const tab = store.tabs.find((t) => t.id === tabId);
  if (!tab) return false;
  onSwitching?.(tabId);
  store.setActiveTab(tabId);
  const api = connectionApi();
  if (api.isConnectedTo(tab.project.path)) {
    api.setActiveProject(tab.project.path);
    tabs().updateTabConnection(tabId, { isConnected: true });
    setConnected(true);
    console.log("[ProjectSwitcher] Switched to existing connection:", tab.project.name);
  }
  onSwitching?.(null);
  dispatchProjectSwitched();
  return true;
}

// The "All Projects" row; the store announces the switch.
export function setAllProjectsMode(): void {
  tabs().setAllMode(true);
}

// The switch of a row: disconnects a connected tab, connects one that is idle.
export async function toggleTabConnection(tabId: string): Promise<void> {
  const tab = tabs().tabs.find((t) => t.id === tabId);
  if (!tab) return;
  if (tab.isConnected) {
    try {
      await connectionApi().disconnectProject(tab.project.path);
      tabs().updateTabConnection(tabId, { isConnected: false });
      if (tabs().activeTabId === tabId) setConnected(false);
    } catch (error) {
      console.warn("[ProjectSwitcher] Failed to disconnect:", connectionErrorText(error));
    }
  } else if (!tab.isConnecting) {
    await connectTab(tabId);
  }
}

// A project whose path is already open in a tab is switched to rather than opened twice: the two
// tabs would share one connection. Answers the tab id when it did so.
export function switchToOpenTab(record: ProjectRecord): string | null {
  const open = tabs().getTabByProjectPath(record.path);
  if (!open) return null;
  console.log("[ProjectSwitcher] Project already open, switching to its tab:", record.path);
  if (tabs().isAllMode) tabs().setAllMode(false);
  if (tabs().activeTabId !== open.id) {
    tabs().setActiveTab(open.id);
    const api = connectionApi();
    if (api.isConnectedTo(record.path)) api.setActiveProject(record.path);
  }
  dispatchProjectSwitched();
  return open.id;
}

// What the add-server dialog says when the record's path is already open: its tab was made active
// and nothing was added (a server's path is its name, so the name is taken).
export function alreadyOpenNotice(record: ProjectRecord): string {
  if (typeOf(record) === "zandor") return `"${record.name}" is already open: its tab was made active.`;
  return `The name "${record.name}" is taken by an open server: the open server was made active and this one was not added. Choose another name to add it.`;
}

// The add-server dialog's connect action in the switcher. Answers the notice for the dialog when the
// record's path was already open (the dialog stays open), else null.
export async function addProject(record: ProjectRecord, closeDialog: () => void = () => {}): Promise<string | null> {
  console.log(`[ProjectSwitcher] Adding ${typeOf(record)} project:`, record.path);
  if (switchToOpenTab(record)) return alreadyOpenNotice(record);
  const tabId = tabs().addTab(record);
  tabs().updateTabConnection(tabId, { isConnecting: true });
  closeDialog();
  tabs().setActiveTab(tabId);
  dispatchProjectSwitched();
  try {
    await connectNewTab(tabId, record);
    void studio().fetchModels().catch(() => {});
    console.log("[ProjectSwitcher] Connected to new project:", record.name);
  } catch (error) {
    console.log("[ProjectSwitcher] Failed to add project:", connectionErrorText(error));
    await markFailed(tabId, error);
    unrecordedTabs.add(tabId);
  }
  return null;
}

// Connects the project of a tab just added, then keeps it as connected: on the tab with its widget
// port, in the recent list, and in the shell's connected flag.
async function connectNewTab(tabId: string, record: ProjectRecord): Promise<void> {
  const api = connectionApi();
  await connectRecord(api, record, tabs().tabs.find((t) => t.id === tabId)?.auth);
  const connected = { ...withWidgetsPort(api, record), lastConnected: nowIso() };
  tabs().updateTabProject(tabId, connected);
  tabs().updateTabConnection(tabId, { isConnected: true, isConnecting: false, connectionError: null });
  tabs().addRecentProject(connected);
  setConnected(true);
}

// The start screen's open flow.
export async function openProject(record: ProjectRecord): Promise<void> {
  const framework = typeOf(record) === "zandor";
  if (framework) trackEvent(ANALYTICS_EVENTS.PROJECT_CONNECTION_STARTED, { project_name: record.name, project_path: record.path });
  if (switchToOpenTab(record)) return;
  const tabId = tabs().addTab(record);
  tabs().updateTabConnection(tabId, { isConnecting: true });
  try {
    await connectNewTab(tabId, record);
    if (framework) {
      trackEvent(ANALYTICS_EVENTS.PROJECT_CONNECTED, { project_name: record.name, project_path: record.path, has_widgets: record.hasWidgets });
    } else if (typeOf(record) === "http") {
      const token = bearerTokenOf(record.headers);
      if (token !== null) tabs().updateTabAuth(tabId, { jwtToken: token });
    }
  } catch (error) {
    await markFailed(tabId, error);
    unrecordedTabs.add(tabId);
  }
}

// "Disconnect and remove project". The tab that becomes active is shown as it is: its live
// connection becomes the active one, and one without is not connected (nor one that failed
// started again); removing a tab changes no other tab.
export async function removeProjectTab(tabId: string): Promise<void> {
  const tab = tabs().tabs.find((t) => t.id === tabId);
  if (!tab) return;
  const api = connectionApi();
  try {
    await api.disconnectProject(tab.project.path);
    console.log("[ProjectSwitcher] Disconnected project:", tab.project.name);
  } catch (error) {
    console.warn("[ProjectSwitcher] Failed to disconnect:", connectionErrorText(error));
  }
  const wasActive = tabs().activeTabId === tabId;
  tabs().removeTab(tabId);
  const next = tabs().getActiveTab();
  if (!wasActive || !next) return;
  const live = api.isConnectedTo(next.project.path);
  if (live) api.setActiveProject(next.project.path);
  setConnected(live && next.isConnected);
  dispatchProjectSwitched();
}

// The tabs the page before kept across its reload open again, the active one active, and those
// that were connected connect again.
export async function reopenKeptTabs(): Promise<void> {
  const kept = takeKeptTabs();
  if (kept.length === 0) return;
  console.log("[ProjectSwitcher] Opening again the tabs kept across the reload:", kept.length);
  const ids = kept.map(({ project, auth }) => {
    const tabId = tabs().addTab(project);
    tabs().updateTabAuth(tabId, auth);
    return tabId;
  });
  const activeId = ids[Math.max(0, kept.findIndex((tab) => tab.active))];
  tabs().setActiveTab(activeId);
  await Promise.all(kept.map((tab, index) => (tab.connect ? connectTab(ids[index]) : Promise.resolve())));
  const active = tabs().tabs.find((t) => t.id === activeId);
  const api = connectionApi();
  if (active && api.isConnectedTo(active.project.path)) {
    api.setActiveProject(active.project.path);
    setConnected(true);
  }
  dispatchProjectSwitched();
}
