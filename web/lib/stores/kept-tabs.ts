import { deleteSecret, getSecret, setSecret } from "@/lib/bridge/secrets";
import type { ProjectAuth, ProjectRecord, ProjectTab } from "./project-tabs";

// The open tabs kept across a reload of the page the studio makes itself (the strict policy's),
// so that they open again after it. Records hold secret values and tokens: they are kept in the
// credential store, and only until the next page has read them.

export const KEPT_TABS_KEY = "marrowdesk_tabs_kept_for_reload";

export interface KeptTab {
  project: ProjectRecord;
  auth: Pick<ProjectAuth, "jwtToken" | "apiKey">;
  // Whether it was connected (or connecting): such tabs connect again.
  connect: boolean;
  active: boolean;
}

export function keepTabsForReload(tabs: ProjectTab[], activeTabId: string | null): Promise<void> {
  const kept: KeptTab[] = tabs.map((tab) => ({
    project: tab.project,
    auth: { jwtToken: tab.auth.jwtToken, apiKey: tab.auth.apiKey },
    connect: tab.isConnected || tab.isConnecting,
    active: tab.id === activeTabId,
  }));
  return setSecret(KEPT_TABS_KEY, JSON.stringify(kept));
}

const isKeptTab = (value: unknown): value is KeptTab => {
  const project = (value as KeptTab | null)?.project;
  return Boolean(project) && typeof project === "object" && typeof project.path === "string" && typeof project.name === "string";
};

// The tabs kept by the page before, once: reading them lets them go.
export function takeKeptTabs(): KeptTab[] {
  const text = getSecret(KEPT_TABS_KEY);
  if (text === null) return [];
  void deleteSecret(KEPT_TABS_KEY).catch(() => {});
  try {
    const kept: unknown = JSON.parse(text);
    return Array.isArray(kept) ? kept.filter(isKeptTab).map((tab) => ({ ...tab, auth: tab.auth ?? {} })) : [];
  } catch {
    return [];
  }
}
