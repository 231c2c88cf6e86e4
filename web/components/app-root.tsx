"use client";
import { useEffect, useState, type ReactNode } from "react";
import { HotReloadHandler } from "@/components/hot-reload/hot-reload-handler";
import { OAuthDiscoveryListener } from "@/components/oauth-discovery-listener";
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
  if (!started) return <LoadingPlaceholder />;
  // The always-mounted handlers, in their order, then the page.
  return (
    <AnalyticsProvider>
      {/* OAuth callback handler */}
      {/* Cloud sign-in handler */}
      {/* Update checker */}
      <HotReloadHandler />
      <OAuthDiscoveryListener />
      {children}
    </AnalyticsProvider>
  );
}
