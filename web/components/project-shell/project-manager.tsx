"use client";
import { usePathname } from "next/navigation";
import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { LoadingPlaceholder } from "@/components/loading-placeholder";
import { onDemandPart, prefetchWorkspaceCode } from "@/components/shared/on-demand";
import { StartScreen } from "@/components/start-screen";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore, useStudioStore } from "@/lib/stores";
import { reopenKeptTabs, watchConnectAttempts, watchEndedServers, watchRefusedRequests } from "./project-flows";
import { SplashScreen } from "./splash-screen";

// Counts the reasons to build the page area afresh: every "project-switched" and every change of
// the active tab to another one.
function useRemountCounter(): number {
  const [count, setCount] = useState(0);
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const previous = useRef(activeTabId);
  useEffect(() => {
    const bump = () => setCount((n) => n + 1);
    window.addEventListener(PROJECT_SWITCHED_EVENT, bump);
    return () => window.removeEventListener(PROJECT_SWITCHED_EVENT, bump);
  }, []);
  useEffect(() => {
    if (activeTabId && activeTabId !== previous.current) setCount((n) => n + 1);
    previous.current = activeTabId;
  }, [activeTabId]);
  return count;
}

const Sidebar = onDemandPart(() => import("@/components/sidebar").then((m) => m.Sidebar));

// The workspace's code is fetched once the start screen has been drawn.
function usePrefetchWorkspace(startScreenShown: boolean): void {
  useEffect(() => {
    if (!startScreenShown) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(prefetchWorkspaceCode, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [startScreenShown]);
}

// The return of a browser authorization arrives by a full page load, before any tab is open.
const FRAMELESS_PATHS = new Set(["/auth/callback", "/auth/callback/"]);

// The frame around every page: the start screen while no tab is open, else the sidebar and the
// route's page.
export function ProjectManager({ children }: { children: ReactNode }) {
  const frameless = FRAMELESS_PATHS.has(usePathname() ?? "");
  const hydrated = useStudioStore((s) => s.isHydrated);
  const [ready, setReady] = useState(false);
  const hasTabs = useProjectTabStore((s) => s.tabs.length > 0);
  const remount = useRemountCounter();
  usePrefetchWorkspace(ready && hydrated && !frameless && !hasTabs);

  useEffect(() => {
    if (!useStudioStore.getState().isHydrated) useStudioStore.getState().hydrate();
    setReady(true);
    void reopenKeptTabs();
  }, []);
  useEffect(() => watchEndedServers(), []);
  useEffect(() => watchConnectAttempts(), []);
  useEffect(() => watchRefusedRequests(), []);

  if (!ready || !hydrated) return <LoadingPlaceholder />;
  if (frameless) return <>{children}</>;
  return (
    <>
      <SplashScreen />
      {hasTabs ? (
        <div className="min-h-screen">
          <Suspense fallback={null}>
            <Sidebar />
          </Suspense>
          <div key={remount} data-testid="page-area" className="min-h-screen transition-[margin]" style={{ marginLeft: "var(--sidebar-width, 15rem)" }}>
            {children}
          </div>
        </div>
      ) : (
        <StartScreen />
      )}
    </>
  );
}
