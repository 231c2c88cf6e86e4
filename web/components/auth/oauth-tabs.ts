import { asksForSignIn, type OAuthProjectAuth, type OAuthState, type OAuthTab, type OAuthTabs } from "@/lib/oauth";
import { useProjectTabStore, useStudioStore, type ProjectAuth, type ProjectRecord, type ProjectTab } from "@/lib/stores";

// The project tab store as the OAuth flow sees it.

const store = () => useProjectTabStore.getState();

export function oauthTabOf(tab: ProjectTab): OAuthTab {
  return {
    id: tab.id,
    projectPath: tab.project.path,
    projectName: tab.project.name,
    serverUrl: tab.project.url ?? null,
    isConnected: tab.isConnected,
    signInAsked: asksForSignIn(tab),
    auth: tab.auth as OAuthProjectAuth,
  };
}

export function projectTabs(): OAuthTabs {
  return {
    getTab: (id) => {
      const tab = store().tabs.find((t) => t.id === id);
      return tab && oauthTabOf(tab);
    },
    getTabByProjectPath: (path) => {
      const tab = store().getTabByProjectPath(path);
      return tab && oauthTabOf(tab);
    },
    updateTabAuth: (id, members) => store().updateTabAuth(id, members as Partial<ProjectAuth>),
    list: () => store().tabs.map(oauthTabOf),
    studioOAuthState: () => useStudioStore.getState().oauthState as unknown as OAuthState,
  };
}

const RECENT_PREFIX = "recent:";

// For a return that arrives by a full page load, when the flow's project is no longer open: its
// recent record stands in for the tab, and a tab is opened for it only when a token is saved.
export function projectTabsWithRecent(): OAuthTabs {
  const open = projectTabs();
  const recent = (path: string): ProjectRecord | undefined => store().recentProjects.find((r) => r.path === path);
  return {
    getTab: (id) => open.getTab(id),
    getTabByProjectPath: (path) => {
      const found = open.getTabByProjectPath(path);
      if (found) return found;
      const record = recent(path);
      return record && { id: `${RECENT_PREFIX}${record.path}`, projectPath: record.path, projectName: record.name, auth: {} };
    },
    updateTabAuth: (id, members) => {
      if (!id.startsWith(RECENT_PREFIX)) return open.updateTabAuth(id, members);
      const record = recent(id.slice(RECENT_PREFIX.length));
      if (!record) return;
      const tabId = store().addTab(record);
      return open.updateTabAuth(tabId, members);
    },
  };
}
