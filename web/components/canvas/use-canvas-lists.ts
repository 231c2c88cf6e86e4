"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { useServerListLoads } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { listViewOf, SERVER_LISTS, useProjectTabStore } from "@/lib/stores";

// Loads the server's tools, resources and prompts once the page is connected, again after the
// active tab or the all-projects mode changes, and whenever `reload` is called. A load counts for
// the view it was made for: one that ends after the view changed does not stand for the new one.
export function useCanvasLists(connected: boolean) {
  const view = useProjectTabStore(listViewOf);
  const [loadedView, setLoadedView] = useState<string | null>(null);
  const loadingView = useRef<string | null>(null);
  const load = useServerListLoads();

  const reload = useCallback(async () => {
    const forView = listViewOf(useProjectTabStore.getState());
    loadingView.current = forView;
    try {
      await Promise.all(SERVER_LISTS.map((list) => load(list)));
      if (listViewOf(useProjectTabStore.getState()) === forView) setLoadedView(forView);
    } catch (error) {
      console.error("Failed to load data:", errorText(error));
    } finally {
      if (loadingView.current === forView) loadingView.current = null;
    }
  }, [load]);

  useEffect(() => {
    if (connected && loadedView !== view && loadingView.current !== view) void reload();
  }, [connected, loadedView, view, reload]);

  return reload;
}
