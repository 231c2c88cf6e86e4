"use client";
import { useEffect, useState, type ComponentType } from "react";

// Code left out of the first script: fetched once, shared by every caller; a failed fetch is
// tried again by the next caller.
function codeLoader<P>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchCode = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = null; // a later mount tries again
        throw error;
      },
    ));
  return { fetchCode, loaded: () => loaded };
}

// The loaded component once its code is there, fetched from the first mount on.
function useLoadedCode<P>(code: ReturnType<typeof codeLoader<P>>, what: string): ComponentType<P> | null {
  const [Loaded, setLoaded] = useState<ComponentType<P> | null>(() => code.loaded());
  useEffect(() => {
    let mounted = true;
    code.fetchCode().then(
      (component) => {
        if (mounted) setLoaded(() => component);
      },
      (error: unknown) => {
        if (mounted) console.error(`Failed to load ${what}:`, error);
      },
    );
    return () => {
      mounted = false;
    };
  }, [code, what]);
  return Loaded;
}

// A dialog whose code is left out of the first script: it is fetched once its owner has mounted,
// so it is there by the first click, and renders from its first opening on. Once opened it stays
// mounted, so it keeps its state between openings as one mounted from the start does.
export function onDemandDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const code = codeLoader(load);
  return function OnDemandDialog(props: P) {
    const Dialog = useLoadedCode(code, "a dialog");
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    return opened && Dialog ? <Dialog {...props} /> : null;
  };
}

const workspaceCode: Array<() => Promise<unknown>> = [];

// A part of the workspace (the sidebar, a route's page) whose code is left out of the start
// screen's first script. It renders nothing until its code is there; `prefetchWorkspaceCode`
// fetches it while the start screen is shown, so that it is there when a project opens.
export function onDemandPart<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const code = codeLoader(load);
  workspaceCode.push(code.fetchCode);
  return function OnDemandPart(props: P) {
    const Part = useLoadedCode(code, "a part of the workspace");
    return Part ? <Part {...props} /> : null;
  };
}

// Fetches the code of every on-demand part defined so far; failures are left to their first mount.
export function prefetchWorkspaceCode(): void {
  for (const fetchCode of workspaceCode) fetchCode().catch(() => {});
}
