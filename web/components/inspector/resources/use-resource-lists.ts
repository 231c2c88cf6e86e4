"use client";
import { useCallback, useState } from "react";
import { api, clearServerList, useServerList, useServerListLoads } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import type { ResourceItem, WidgetEntry } from "./resource-rules";

// The resources (in the studio store) and the connected projects' widget examples.
export function useResourceLists() {
  const { items: resources, loading, answered, failure, cut } = useServerList<ResourceItem>("resources");
  const [widgets, setWidgets] = useState<WidgetEntry[]>([]);
  const loadList = useServerListLoads();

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
    void loadList("resources");
    void loadWidgets();
  }, [loadList, loadWidgets]);

  const clear = useCallback(() => {
    clearServerList("resources");
    setWidgets([]);
  }, []);

  return { resources, loading, answered, failure, cut, widgets, refresh, clear };
}
