"use client";
import { useCallback, useState } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import type { ResourceItem, WidgetEntry } from "./resource-rules";

async function loadResources() {
  const store = useStudioStore.getState();
  store.setLoading("resources", true);
  try {
    const reply = useProjectTabStore.getState().isAllMode ? await api.getResourcesFromAllProjects() : await api.getResources();
    useStudioStore.getState().setResources(reply?.resources ?? []);
  } catch (error) {
    console.error("Failed to load resources:", errorText(error));
  } finally {
    useStudioStore.getState().setLoading("resources", false);
  }
}

// The resources (in the studio store) and the connected projects' widget examples.
export function useResourceLists() {
  const resources = useStudioStore((s) => s.resources) as unknown as ResourceItem[];
  const loading = useStudioStore((s) => s.loading.resources);
  const [widgets, setWidgets] = useState<WidgetEntry[]>([]);

  const loadWidgets = useCallback(async () => {
    try {
      const found = ((await api.getWidgetExamples())?.widgets ?? []) as unknown as WidgetEntry[];
      if (found.length === 0) console.warn("⚠️ No widgets returned from API. Check MCP server logs.");
      setWidgets(found);
    } catch (error) {
      console.error("❌ Failed to load widget examples:", errorText(error));
    }
  }, []);

  const refresh = useCallback(() => {
    void loadResources();
    void loadWidgets();
  }, [loadWidgets]);

  const clear = useCallback(() => {
    useStudioStore.getState().setResources([]);
    setWidgets([]);
  }, []);

  return { resources, loading, widgets, refresh, clear };
}
