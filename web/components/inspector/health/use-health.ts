"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore, type ProjectTab } from "@/lib/stores";
import { usePageConnection } from "../shared/use-page-connection";
import { useProjectSwitch } from "../shared/use-project-switch";
import { checksOf, statusOfChecks, type ProjectHealth } from "./health-status";

export const HEALTH_REFRESH_MS = 30_000;

async function projectHealth(tab: ProjectTab): Promise<ProjectHealth> {
  const { name, path } = tab.project;
  const base = { projectName: name, projectPath: path, isConnected: tab.isConnected };
  try {
    const checks = checksOf(await api.getHealthForProject(path)).map((c) => ({ ...c, projectName: name, projectPath: path }));
    return { ...base, checks, overallStatus: statusOfChecks(checks) };
  } catch (error) {
    console.error(`Failed to load health for ${name}:`, errorText(error));
    return { ...base, checks: [], overallStatus: "unknown" };
  }
}

// The health checks of the active project, or of every connected project in all-projects mode,
// loaded when the page opens, on a change of tab or mode, every 30 s and after a project switch.
export function useHealth() {
  const { isAllMode, activeTabId, connected } = usePageConnection();
  const [checks, setChecks] = useState<ReturnType<typeof checksOf>>([]);
  const [summaries, setSummaries] = useState<ProjectHealth[]>([]);
  const [loading, setLoading] = useState(false);
  const running = useRef(false);
  const loaded = useRef<{ tabId: string | null; allMode: boolean } | null>(null);

  const load = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setLoading(true);
    const store = useProjectTabStore.getState();
    loaded.current = { tabId: store.activeTabId, allMode: store.isAllMode };
    try {
      const connectedTabs = store.getConnectedTabs();
      if (store.isAllMode && connectedTabs.length > 0) {
        const found = await Promise.all(connectedTabs.map(projectHealth));
        setSummaries(found);
        setChecks(found.flatMap((s) => s.checks));
      } else {
        setChecks(checksOf(await api.getHealth()));
        setSummaries([]);
      }
    } catch (error) {
      console.error("Failed to load health checks:", errorText(error));
    } finally {
      setLoading(false);
      running.current = false;
    }
  }, []);

  const listed = checks.length > 0;
  useEffect(() => {
    if (!connected) return;
    const last = loaded.current;
    if (!last || last.tabId !== activeTabId || last.allMode !== isAllMode || !listed) void load();
    // Only a change of tab, mode or connection asks for a load; a load's own result does not.
  }, [activeTabId, isAllMode, connected, load]);

  useEffect(() => {
    if (!connected) return;
    const timer = setInterval(() => void load(), HEALTH_REFRESH_MS);
    return () => clearInterval(timer);
  }, [connected, load]);

  useProjectSwitch({ later: () => void load() });

  return { checks, summaries, loading, overallStatus: statusOfChecks(checks), refresh: load };
}
