"use client";
import { useEffect, useState } from "react";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore, WIDGETS_PORT_KEY } from "@/lib/stores";
import { readSetting } from "@/lib/stores/storage";

// The port of the widget development server a host uses: the caller's, else the named project's
// tab, else (no project named) the active tab's, else the stored one.

const RE_READ_DELAY_MS = 100;

export function storedWidgetsPort(): number | undefined {
  const text = readSetting(WIDGETS_PORT_KEY);
  if (text === null) return undefined;
  const port = Number.parseInt(text, 10);
  return Number.isNaN(port) ? undefined : port;
}

interface PortChoice {
  widgetsPort?: number | null;
  projectPath?: string | null;
  tabPort?: number | null;
  activeTabPort?: number | null;
  storedPort?: number;
}

const portValue = (port: number | null | undefined) => (typeof port === "number" ? port : undefined);

export function chooseWidgetsPort({ widgetsPort, projectPath, tabPort, activeTabPort, storedPort }: PortChoice): number | undefined {
  if (portValue(widgetsPort) !== undefined) return portValue(widgetsPort);
  // A named project never borrows another project's server.
  if (projectPath) return portValue(tabPort);
  return portValue(activeTabPort) ?? storedPort;
}

export function useEffectiveWidgetsPort(widgetsPort?: number | null, projectPath?: string | null): number | undefined {
  const tabPort = useProjectTabStore((s) => (projectPath ? s.tabs.find((t) => t.project.path === projectPath)?.project.widgetsPort : undefined));
  const activeTabPort = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project.widgetsPort);
  const [storedPort, setStoredPort] = useState<number | undefined>(undefined);

  useEffect(() => {
    const reread = () => setStoredPort(storedWidgetsPort());
    reread();
    const later = setTimeout(reread, RE_READ_DELAY_MS);
    window.addEventListener(PROJECT_SWITCHED_EVENT, reread);
    window.addEventListener("storage", reread);
    return () => {
      clearTimeout(later);
      window.removeEventListener(PROJECT_SWITCHED_EVENT, reread);
      window.removeEventListener("storage", reread);
    };
  }, []);

  return chooseWidgetsPort({ widgetsPort, projectPath, tabPort, activeTabPort, storedPort });
}
