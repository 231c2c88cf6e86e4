"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";

const FLAGS = ["tools", "resources", "prompts"] as const;

// Loads the server's tools, resources and prompts once the page is connected, again after the
// active tab or the all-projects mode changes, and whenever `reload` is called.
export function useCanvasLists(connected: boolean) {
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const [loaded, setLoaded] = useState(false);
  const inProgress = useRef(false);

  const reload = useCallback(async () => {
    const studio = useStudioStore.getState();
    inProgress.current = true;
    FLAGS.forEach((flag) => studio.setLoading(flag, true));
    try {
      const all = useProjectTabStore.getState().isAllMode;
      const empty = () => null;
      const [tools, resources, prompts] = await Promise.all(all
        ? [api.getToolsFromAllProjects().catch(empty), api.getResourcesFromAllProjects().catch(empty), api.getPromptsFromAllProjects().catch(empty)]
        : [api.getTools().catch(empty), api.getResources().catch(empty), api.getPrompts().catch(empty)]);
      const store = useStudioStore.getState();
      store.setTools(tools?.tools ?? []);
      store.setResources(resources?.resources ?? []);
      store.setPrompts(prompts?.prompts ?? []);
      setLoaded(true);
    } catch (error) {
      console.error("Failed to load data:", errorText(error));
    } finally {
      FLAGS.forEach((flag) => useStudioStore.getState().setLoading(flag, false));
      inProgress.current = false;
    }
  }, []);

  useEffect(() => setLoaded(false), [activeTabId, allMode]);
  useEffect(() => {
    if (connected && !loaded && !inProgress.current) void reload();
  }, [connected, loaded, reload]);

  return reload;
}
