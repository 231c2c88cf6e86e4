"use client";
import { useProjectTabStore } from "@/lib/stores";

// The tab state the inspector pages load by. The page counts as connected in all-projects mode
// while a tab is connected, otherwise while the active tab is.
export function usePageConnection() {
  const isAllMode = useProjectTabStore((s) => s.isAllMode);
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const activeTab = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId) ?? null);
  const connectedCount = useProjectTabStore((s) => s.tabs.filter((t) => t.isConnected).length);
  const activeConnected = Boolean(activeTab?.isConnected);
  const connected = isAllMode ? connectedCount > 0 : activeConnected;
  return { isAllMode, activeTabId, activeTab, activeConnected, connectedCount, connected };
}
