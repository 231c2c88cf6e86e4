"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { loadServerList } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { SERVER_LISTS, useProjectTabStore } from "@/lib/stores";

// Loads the server's tools, resources and prompts once the page is connected, again after the
// active tab or the all-projects mode changes, and whenever `reload` is called.
export function useCanvasLists(connected: boolean) {
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const [loaded, setLoaded] = useState(false);
  const inProgress = useRef(false);

  const reload = useCallback(async () => {
    inProgress.current = true;
    try {
      await Promise.all(SERVER_LISTS.map((list) => loadServerList(list)));
      setLoaded(true);
    } catch (error) {
      console.error("Failed to load data:", errorText(error));
    } finally {
      inProgress.current = false;
    }
  }, []);

  useEffect(() => setLoaded(false), [activeTabId, allMode]);
  useEffect(() => {
    if (connected && !loaded && !inProgress.current) void reload();
  }, [connected, loaded, reload]);

  return reload;
}
