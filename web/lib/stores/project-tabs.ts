import { create } from "zustand";
import { deleteSecret, getSecret, setSecret } from "@/lib/bridge/secrets";
import type { OAuthDiscoveryInfo } from "@/lib/mcp/oauth-discovery-info";
import type { ScopeStepUp } from "@/lib/oauth/types";
import { readJsonSetting, writeSetting } from "./storage";
import { withoutTab } from "./tab-removal";

// Open project tabs, the all-projects switch and the persisted list of recent projects.

export type ProjectConnectionType = "zandor" | "stdio" | "http";

export interface ProjectRecord {
  name: string;
  path: string;
  connectionType?: ProjectConnectionType;
  hasWidgets: boolean;
  widgetsPort: number;
  mcpServerPath: string;
  command?: string;
  args?: string[];
  env?: Record<string, string>;
  url?: string;
  headers?: Record<string, string>;
  lastConnected: string;
}

export interface ProjectAuth {
  jwtToken?: string;
  apiKey?: string;
  oauthState?: unknown;
  oauthDiscovery?: OAuthDiscoveryInfo;
  // The server refused the token for want of scope (see web/lib/oauth/step-up).
  scopeStepUp?: ScopeStepUp | null;
}

export interface ProjectTab {
  id: string;
  project: ProjectRecord;
  isConnected: boolean;
  isConnecting: boolean;
  // The handshake attempt a stdio connect is at, while it connects (0 before the first).
  connectionAttempt?: number;
  connectionError: string | null;
  auth: ProjectAuth;
}

export interface ProjectTabStore {
  tabs: ProjectTab[];
  activeTabId: string | null;
  isAllMode: boolean;
  project: ProjectRecord | null;
  recentProjects: ProjectRecord[];
  addTab: (project: ProjectRecord) => string;
  removeTab: (tabId: string) => void;
  setActiveTab: (tabId: string) => void;
  updateTabConnection: (tabId: string, fields: Partial<Pick<ProjectTab, "isConnected" | "isConnecting" | "connectionAttempt" | "connectionError">>) => void;
  updateTabProject: (tabId: string, project: ProjectRecord) => void;
  updateTabAuth: (tabId: string, auth: Partial<ProjectAuth>) => void;
  getAuthForProject: (path: string) => ProjectAuth | undefined;
  setOAuthDiscovery: (path: string, discovery: OAuthDiscoveryInfo) => void;
  getTabByProjectPath: (path: string) => ProjectTab | undefined;
  getActiveTab: () => ProjectTab | null;
  getConnectedTabs: () => ProjectTab[];
  setAllMode: (on: boolean) => void;
  addRecentProject: (project: ProjectRecord) => void;
  removeRecentProject: (path: string) => void;
  // Reads the recent list again, joining the secrets loaded since the store was made.
  loadRecentProjects: () => void;
}

export const RECENT_PROJECTS_KEY = "marrowdesk_recent_projects";
export const WIDGETS_PORT_KEY = "zandor_widgets_port";
export const RECENT_PROJECTS_LIMIT = 10;
export const PROJECT_SWITCHED_EVENT = "project-switched";

function newTabId(): string {
  return `tab_${Date.now()}_${Math.random().toString(36).slice(2, 11).padEnd(9, "0")}`;
}

type RecordSecrets = { env?: Record<string, string>; headers?: Record<string, string> };

const nonEmpty = (map?: Record<string, string>) => (map && Object.keys(map).length > 0 ? map : undefined);

function readRecordSecrets(path: string): RecordSecrets {
  const text = getSecret(path);
  if (!text) return {};
  try {
    const parsed = JSON.parse(text) as RecordSecrets;
    return parsed && typeof parsed === "object" ? parsed : {};
  } catch {
    return {};
  }
}

// The stored list with each record's secret maps joined back.
function readRecentProjects(): ProjectRecord[] {
  const stored = readJsonSetting(RECENT_PROJECTS_KEY);
  if (!Array.isArray(stored)) return [];
  return stored
    .filter((r): r is ProjectRecord => Boolean(r) && typeof r === "object" && typeof r.path === "string")
    .slice(0, RECENT_PROJECTS_LIMIT)
    .map((record) => {
      const { env, headers } = readRecordSecrets(record.path);
      const joined: ProjectRecord = { ...record };
      delete joined.env;
      delete joined.headers;
      if (nonEmpty(env)) joined.env = env;
      if (nonEmpty(headers)) joined.headers = headers;
      return joined;
    });
}

// Saves the first ten records: plain fields in local storage, `env` and `headers` under the
// record's path in the credential store. Records no longer listed take their secrets with them.
function saveRecentProjects(list: ProjectRecord[], previous: ProjectRecord[]): ProjectRecord[] {
  const kept = list.slice(0, RECENT_PROJECTS_LIMIT);
  const plain = kept.map(({ env: _env, headers: _headers, ...rest }) => rest);
  writeSetting(RECENT_PROJECTS_KEY, JSON.stringify(plain));
  const keptPaths = new Set(kept.map((r) => r.path));
  const settle = (write: Promise<void>) => void write.catch(() => {});
  for (const record of kept) {
    const env = nonEmpty(record.env);
    const headers = nonEmpty(record.headers);
    if (env || headers) settle(setSecret(record.path, JSON.stringify({ env, headers })));
    else if (getSecret(record.path) !== null) settle(deleteSecret(record.path));
  }
  for (const record of previous) {
    if (!keptPaths.has(record.path) && getSecret(record.path) !== null) settle(deleteSecret(record.path));
  }
  return kept;
}

function storePort(project: ProjectRecord | undefined | null): void {
  if (project && project.widgetsPort) writeSetting(WIDGETS_PORT_KEY, String(project.widgetsPort));
}

const activeProject = (tabs: ProjectTab[], activeTabId: string | null) =>
  tabs.find((t) => t.id === activeTabId)?.project ?? null;

export const useProjectTabStore = create<ProjectTabStore>((set, get) => {
  // Every change of the tabs or the active tab keeps `project` in step.
  const setTabs = (tabs: ProjectTab[], activeTabId = get().activeTabId) =>
    set({ tabs, activeTabId, project: activeProject(tabs, activeTabId) });
  const mapTab = (tabId: string, change: (tab: ProjectTab) => ProjectTab) => {
    if (!get().tabs.some((t) => t.id === tabId)) return;
    setTabs(get().tabs.map((t) => (t.id === tabId ? change(t) : t)));
  };

  return {
    tabs: [],
    activeTabId: null,
    isAllMode: false,
    project: null,
    recentProjects: readRecentProjects(),

    addTab: (project) => {
      const tab: ProjectTab = { id: newTabId(), project, isConnected: false, isConnecting: false, connectionError: null, auth: {} };
      storePort(project);
      setTabs([...get().tabs, tab], tab.id);
      return tab.id;
    },

    removeTab: (tabId) => {
      const removed = withoutTab(get().tabs, tabId, get().activeTabId);
      if (!removed) return;
      setTabs(removed.rest, removed.active);
      storePort(activeProject(removed.rest, removed.active));
    },

    setActiveTab: (tabId) => {
      const tab = get().tabs.find((t) => t.id === tabId);
      if (!tab) return;
      storePort(tab.project);
      setTabs(get().tabs, tabId);
    },

    updateTabConnection: (tabId, fields) => mapTab(tabId, (t) => ({ ...t, ...fields })),

    updateTabProject: (tabId, project) => {
      mapTab(tabId, (t) => ({ ...t, project }));
      if (get().activeTabId === tabId) storePort(project);
    },

    updateTabAuth: (tabId, auth) => mapTab(tabId, (t) => ({ ...t, auth: { ...t.auth, ...auth } })),

    getAuthForProject: (path) => get().getTabByProjectPath(path)?.auth,

    setOAuthDiscovery: (path, discovery) => {
      const tab = get().getTabByProjectPath(path);
      if (!tab) return;
      get().updateTabAuth(tab.id, { oauthDiscovery: discovery });
      console.log("[ProjectStore] OAuth discovery set for project:", path);
    },

    getTabByProjectPath: (path) => get().tabs.find((t) => t.project.path === path),

    getActiveTab: () => get().tabs.find((t) => t.id === get().activeTabId) ?? null,

    getConnectedTabs: () => get().tabs.filter((t) => t.isConnected),

    setAllMode: (on) => {
      set({ isAllMode: on });
      if (on && typeof window !== "undefined") window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT));
    },

    addRecentProject: (project) => {
      const previous = get().recentProjects;
      const list = [project, ...previous.filter((r) => r.path !== project.path)];
      set({ recentProjects: saveRecentProjects(list, previous) });
    },

    removeRecentProject: (path) => {
      const previous = get().recentProjects;
      set({ recentProjects: saveRecentProjects(previous.filter((r) => r.path !== path), previous) });
    },

    loadRecentProjects: () => set({ recentProjects: readRecentProjects() }),
  };
});
