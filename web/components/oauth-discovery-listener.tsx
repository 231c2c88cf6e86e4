"use client";
import { useEffect } from "react";
import { errorText, invoke, isDesktopShell, listen } from "@/lib/bridge/shell";
import type { OAuthDiscoveryInfo } from "@/lib/mcp/oauth-discovery-info";
import { useProjectTabStore } from "@/lib/stores/project-tabs";

// Stores in the project's tab the OAuth discovery its server announced, and picks up announcements
// made before the tab existed.

const TAG = "[OAuthDiscovery]";
export const DISCOVERY_CATCH_UP_MS = 1000;

interface DiscoveryPayload {
  projectPath?: string;
  // The older name of the same field.
  project_path?: string;
  discovery: OAuthDiscoveryInfo;
}

function onDiscovery(payload: DiscoveryPayload): void {
  const projectPath = payload.projectPath ?? payload.project_path;
  const { discovery } = payload;
  console.log(`${TAG} Received discovery event:`, {
    projectPath,
    port: discovery?.port,
    resourceUri: discovery?.resourceUri,
    authorizationServers: discovery?.authorizationServers,
    scopesSupported: discovery?.scopesSupported,
  });
  if (typeof projectPath === "string" && discovery) useProjectTabStore.getState().setOAuthDiscovery(projectPath, discovery);
}

async function catchUp(): Promise<void> {
  try {
    const found = await invoke<Record<string, OAuthDiscoveryInfo> | null>("get_all_oauth_discoveries");
    const paths = found && typeof found === "object" ? Object.keys(found) : [];
    if (paths.length === 0) return;
    console.log(`${TAG} Found existing discoveries:`, paths);
    for (const path of paths) useProjectTabStore.getState().setOAuthDiscovery(path, found![path]);
  } catch (error) {
    console.error(`${TAG} Failed to check existing discoveries:`, errorText(error));
  }
}

export function OAuthDiscoveryListener() {
  const tabCount = useProjectTabStore((s) => s.tabs.length);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let stop: (() => void) | null = null;
    let unmounted = false;
    listen<DiscoveryPayload>("oauth-discovery", onDiscovery)
      .then((unlisten) => {
        if (unmounted) return unlisten();
        stop = unlisten;
        console.log(`${TAG} Listener registered`);
      })
      .catch((error) => console.error(`${TAG} Failed to set up listener:`, errorText(error)));
    return () => {
      unmounted = true;
      if (!stop) return;
      stop();
      console.log(`${TAG} Listener unregistered`);
    };
  }, []);

  // At mount and after every change in the number of tabs; a newer change restarts the wait.
  useEffect(() => {
    if (!isDesktopShell()) return;
    const timer = setTimeout(() => void catchUp(), DISCOVERY_CATCH_UP_MS);
    return () => clearTimeout(timer);
  }, [tabCount]);

  return null;
}
