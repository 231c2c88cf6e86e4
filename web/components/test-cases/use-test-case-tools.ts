"use client";
import { useEffect } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge/shell";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";

// The tool list of the runs: every project's when any tab is connected, else the active tab's.
export function useTestCaseTools(): void {
  const connected = useProjectTabStore((s) => s.tabs.filter((t) => t.isConnected).length);
  const activeConnected = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.isConnected ?? false);
  useEffect(() => {
    if (connected === 0 && !activeConnected) return;
    api
      .getTools(connected > 0 ? { mode: "all" } : {})
      .then(({ tools }) => useStudioStore.getState().setTools(tools))
      .catch((error: unknown) => console.error("[TestCases] Failed to load tools:", errorText(error)));
  }, [connected, activeConnected]);
}
