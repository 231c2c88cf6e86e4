"use client";
import { useCallback, useEffect } from "react";
import { loadServerList } from "@/lib/api";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore, useStudioStore } from "@/lib/stores";
import type { ListedTool } from "./tool-call";

// Loads the tool list into the studio store when the connection allows it, and empties it when
// the project changes.

const RELOAD_AFTER_SWITCH_MS = 500;

export function useToolList(onCleared: () => void) {
  const tools = useStudioStore((s) => s.tools) as ListedTool[];
  const loading = useStudioStore((s) => s.loading.tools);
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const activeConnected = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.isConnected ?? false);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const connectedCount = useProjectTabStore((s) => s.tabs.filter((t) => t.isConnected).length);
  const canLoad = allMode ? connectedCount > 0 : activeConnected;

  const load = useCallback(() => loadServerList("tools"), []);

  const clear = useCallback(() => {
    useStudioStore.getState().setTools([]);
    onCleared();
  }, [onCleared]);

  useEffect(() => {
    if (canLoad) void load();
  }, [activeTabId, activeConnected, allMode, connectedCount, canLoad, load]);

  useEffect(() => {
    clear();
    // Only a change of the active tab empties the list.
  }, [activeTabId]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const switched = () => {
      clear();
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void load(), RELOAD_AFTER_SWITCH_MS);
    };
    window.addEventListener(PROJECT_SWITCHED_EVENT, switched);
    return () => {
      window.removeEventListener(PROJECT_SWITCHED_EVENT, switched);
      if (timer) clearTimeout(timer);
    };
  }, [clear, load]);

  return { tools, loading, load, canLoad };
}
