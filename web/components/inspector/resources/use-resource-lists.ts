"use client";
import { useCallback, useState } from "react";
import { api, loadServerList } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useStudioStore } from "@/lib/stores";
import type { ResourceItem, WidgetEntry } from "./resource-rules";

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
    void loadServerList("resources");
    void loadWidgets();
  }, [loadWidgets]);

  const clear = useCallback(() => {
    useStudioStore.getState().setResources([]);
    setWidgets([]);
  }, []);

  return { resources, loading, widgets, refresh, clear };
}
