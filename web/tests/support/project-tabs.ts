import { useProjectTabStore, type ProjectConnectionType, type ProjectTab } from "@/lib/stores";

export interface TabSpec {
  path: string;
  name?: string;
  connectionType?: ProjectConnectionType;
  connected?: boolean;
  widgetsPort?: number;
}

// Puts open tabs in the tab store without connecting anything: the first is active unless
// `active` names another path.
export function setTabs(specs: TabSpec[], { active, allMode = false }: { active?: string; allMode?: boolean } = {}): ProjectTab[] {
  const tabs: ProjectTab[] = specs.map((spec, index) => ({
    id: `tab_${index}`,
    project: {
      name: spec.name ?? spec.path.split("/").pop() ?? spec.path,
      path: spec.path,
      connectionType: spec.connectionType,
      hasWidgets: false,
      widgetsPort: spec.widgetsPort ?? 0,
      mcpServerPath: "",
      lastConnected: "2026-01-01T00:00:00.000Z",
    },
    isConnected: spec.connected ?? true,
    isConnecting: false,
    connectionError: null,
    auth: {},
  }));
  const activeTab = tabs.find((t) => t.project.path === active) ?? tabs[0] ?? null;
  useProjectTabStore.setState({ tabs, activeTabId: activeTab?.id ?? null, project: activeTab?.project ?? null, isAllMode: allMode });
  return tabs;
}
