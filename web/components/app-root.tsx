"use client";
import { useEffect, useState, type ReactNode } from "react";
import { OAuthCallbackHandler, TinselgateAuthHandler, UpdateChecker } from "@/components/handlers";
import { ProjectManager } from "@/components/project-shell";
import { ThemeProvider } from "@/components/theme";
import { ToastProvider } from "@/components/ui";
import { HotReloadHandler } from "@/components/hot-reload/hot-reload-handler";
import { OAuthDiscoveryListener } from "@/components/oauth-discovery-listener";
import { AnalyticsProvider } from "@/lib/analytics/provider";
import { loadSecrets } from "@/lib/bridge/secrets";
import { loadServiceSettings } from "@/lib/config/services";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores/studio-store";
import { LoadingPlaceholder } from "./loading-placeholder";

// Shows the loading placeholder in the static document and replaces it with the interface once it
// runs in the window, its secrets and the shell's service settings are loaded and the stores have
// read them. From the outside in: theme, analytics, the always-mounted handlers, the project shell.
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
  if (!started) return <LoadingPlaceholder />;
  return (
    <ThemeProvider>
      <AnalyticsProvider>
        <ToastProvider>
          <OAuthCallbackHandler />
          <TinselgateAuthHandler />
          <UpdateChecker />
          <HotReloadHandler />
          <OAuthDiscoveryListener />
          <ProjectManager>{children}</ProjectManager>
        </ToastProvider>
      </AnalyticsProvider>
    </ThemeProvider>
  );
}
