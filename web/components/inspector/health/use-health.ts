"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore, type ProjectTab } from "@/lib/stores";
import { usePageConnection } from "../shared/use-page-connection";
import { useProjectSwitch } from "../shared/use-project-switch";
import { readHealth, statusOfChecks, type HealthCheck, type HealthProblem, type ProjectHealth } from "./health-status";
import { keepUnchangedChecks, keepUnchangedSummaries, sameProblem } from "./unchanged-checks";

export const HEALTH_REFRESH_MS = 30_000;

interface ShownHealth {
  checks: HealthCheck[];
  summaries: ProjectHealth[];
  // What of the active project's record could not be read.
  problem?: HealthProblem;
}

const NOTHING_SHOWN: ShownHealth = { checks: [], summaries: [] };

// What a load found, with what did not change kept as it was drawn.
function keptHealth(before: ShownHealth, found: ShownHealth): ShownHealth {
  const summaries = keepUnchangedSummaries(before.summaries, found.summaries);
  const checks = keepUnchangedChecks(before.checks, found.summaries.length > 0 ? summaries.flatMap((s) => s.checks) : found.checks);
  const problem = sameProblem(before.problem, found.problem) ? before.problem : found.problem;
  return checks === before.checks && summaries === before.summaries && problem === before.problem ? before : { checks, summaries, problem };
}

async function projectHealth(tab: ProjectTab): Promise<ProjectHealth> {
  const { name, path } = tab.project;
  const base = { projectName: name, projectPath: path, isConnected: tab.isConnected };
  try {
    const { checks: read, problem } = readHealth(await api.getHealthForProject(path));
    const checks = read.map((c) => ({ ...c, projectName: name, projectPath: path }));
    return { ...base, checks, overallStatus: statusOfChecks(checks), problem };
  } catch (error) {
    console.error(`Failed to load health for ${name}:`, errorText(error));
    return { ...base, checks: [], overallStatus: "unknown" };
  }
}

// The health checks of the active project, or of every connected project in all-projects mode,
// loaded when the page opens, on a change of tab or mode, every 30 s and after a project switch.
export function useHealth() {
  const { isAllMode, activeTabId, connected } = usePageConnection();
  const [{ checks, summaries, problem }, setShown] = useState<ShownHealth>(NOTHING_SHOWN);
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
        setShown((before) => keptHealth(before, { checks: [], summaries: found }));
      } else {
        const found = readHealth(await api.getHealth());
        setShown((before) => keptHealth(before, { checks: found.checks, summaries: [], problem: found.problem }));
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

  return { checks, summaries, problem, loading, overallStatus: statusOfChecks(checks), refresh: load };
}
