"use client";
import { useEffect, useRef } from "react";
import { projectTabs } from "@/components/auth/oauth-tabs";
import { reconnectWithToken } from "@/components/project-shell/project-flows";
import type { OAuthCallbackParams } from "@/lib/bridge";
import { checkPendingCallback, completeAuthorization, createCallbackGate, watchOAuthCallbacks } from "@/lib/oauth";
import { useProjectTabStore } from "@/lib/stores";

export interface OAuthCallbackHandlerProps {
  // Tells the user how a return ended; the platform's message box by default.
  notify?: (message: string) => void;
}

const alertInWindow = (message: string) => window.alert(message);

// Finishes the authorizations the authentication page started in the system browser: each return
// (backend event, window event or stored entry) is exchanged once and its outcome shown.
export function OAuthCallbackHandler({ notify = alertInWindow }: OAuthCallbackHandlerProps) {
  const latest = useRef(notify);
  latest.current = notify;
  const deliver = useRef<(callback: OAuthCallbackParams) => void>(() => {});
  const tabCount = useProjectTabStore((s) => s.tabs.length);

  useEffect(() => {
    const gate = createCallbackGate();
    deliver.current = (callback) => {
      if (!gate.admit(callback)) return;
      void completeAuthorization(callback, projectTabs(), "desktop").then((outcome) => {
        if (outcome.ok) void reconnectWithToken(outcome.tabId);
        latest.current(outcome.message);
      });
    };
    return watchOAuthCallbacks((callback) => deliver.current(callback));
  }, []);

  // A return stored while the flow's tab was not open yet is picked up once the tabs change.
  useEffect(() => {
    if (tabCount > 0) checkPendingCallback((callback) => deliver.current(callback));
  }, [tabCount]);

  return null;
}
