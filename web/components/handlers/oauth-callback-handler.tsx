"use client";
import { useEffect, useRef, useState } from "react";
import { projectTabs } from "@/components/auth/oauth-tabs";
import { reconnectWithToken } from "@/components/project-shell/project-flows";
import { dropPendingOAuthCallback, type OAuthCallbackParams } from "@/lib/bridge";
import { checkPendingCallback, completeAuthorization, createCallbackGate, watchOAuthCallbacks, type ReceivedToken } from "@/lib/oauth";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { OAuthTokenDialog } from "./oauth-token-dialog";

export interface OAuthCallbackHandlerProps {
  // Tells the user how a return ended; the platform's message box by default.
  notify?: (message: string) => void;
}

const alertInWindow = (message: string) => window.alert(message);

// Finishes the authorizations the authentication page started in the system browser: each return
// (backend event, window event or stored entry) is exchanged once and its outcome shown. A token
// whose tab was closed meanwhile waits in a dialog for the project it is for.
export function OAuthCallbackHandler({ notify = alertInWindow }: OAuthCallbackHandlerProps) {
  const latest = useRef(notify);
  latest.current = notify;
  const deliver = useRef<(callback: OAuthCallbackParams) => void>(() => {});
  const [received, setReceived] = useState<ReceivedToken | null>(null);
  const tabs = useProjectTabStore((s) => s.tabs);
  const oauthState = useStudioStore((s) => s.oauthState);

  useEffect(() => {
    const gate = createCallbackGate();
    deliver.current = (callback) => {
      dropPendingOAuthCallback(callback);
      if (!gate.admit(callback)) return;
      void completeAuthorization(callback, projectTabs(), "desktop").then((outcome) => {
        if (!outcome.ok) return outcome.message && latest.current(outcome.message);
        if (outcome.tabId === null) return setReceived(outcome.received);
        void reconnectWithToken(outcome.tabId);
        latest.current(outcome.message);
      });
    };
    return watchOAuthCallbacks((callback) => deliver.current(callback));
  }, []);

  // A return stored while the page was not listening is picked up when the tabs or the studio's
  // OAuth state change.
  const mounted = useRef(false);
  useEffect(() => {
    if (!mounted.current) {
      mounted.current = true;
      return;
    }
    checkPendingCallback((callback) => deliver.current(callback));
  }, [tabs, oauthState]);

  return (
    <OAuthTokenDialog
      received={received}
      onClose={() => setReceived(null)}
      onSaved={(tabId, message) => {
        void reconnectWithToken(tabId);
        latest.current(message);
      }}
    />
  );
}
