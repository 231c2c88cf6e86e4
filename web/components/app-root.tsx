"use client";
import { useEffect, useState, type ReactNode } from "react";
import { AnalyticsProvider } from "@/lib/analytics/provider";
import { loadSecrets } from "@/lib/bridge/secrets";
import { loadServiceSettings } from "@/lib/config/services";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores/studio-store";
import { LoadingPlaceholder } from "./loading-placeholder";

// Shows the loading placeholder in the static document and replaces it with the page once the
// interface runs in the window, its secrets and the shell's service settings are loaded and the
// stores have read them.
export function AppRoot({ children }: { children: ReactNode }) {
  const [started, setStarted] = useState(false);
  useEffect(() => {
    let mounted = true;
    void Promise.all([loadSecrets(), loadServiceSettings()]).then(() => {
      useStudioStore.getState().hydrate();
      useProjectTabStore.getState().loadRecentProjects();
      if (mounted) setStarted(true);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return started ? <AnalyticsProvider>{children}</AnalyticsProvider> : <LoadingPlaceholder />;
}
