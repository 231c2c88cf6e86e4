"use client";
import { useEffect, useRef } from "react";
import { trackPageView } from "@/lib/analytics";
import { usePageConnection } from "./use-page-connection";
import { useProjectSwitch } from "./use-project-switch";

// The page view and the automatic loads of the resources and prompts pages: on open and on every
// change of the active tab, its connection, the mode or the number of connected tabs (when the
// page counts as connected). Changing the tab first clears what the other tab left; opening the
// page does not (the store's lists show only for their own view, and a read under way for this
// view is joined, not begun again). A project switch clears too and loads again 500 ms later.
// Call it after the page's own selection effects, so that its clearing comes last.
export function useAutoLoad(pageName: string, load: () => void, clear: () => void) {
  const { isAllMode, activeTabId, activeConnected, connectedCount, connected } = usePageConnection();
  const actions = useRef({ load, clear });
  actions.current = { load, clear };
  const loadedTab = useRef(activeTabId);

  useEffect(() => {
    if (loadedTab.current !== activeTabId) {
      loadedTab.current = activeTabId;
      actions.current.clear();
    }
    trackPageView(pageName);
    if (connected) actions.current.load();
  }, [pageName, activeTabId, activeConnected, isAllMode, connectedCount, connected]);

  useProjectSwitch({ now: () => actions.current.clear(), later: () => actions.current.load() });
}
