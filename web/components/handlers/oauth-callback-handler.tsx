"use client";
import { useEffect, useRef, useState } from "react";
import { projectTabs } from "@/components/auth/oauth-tabs";
import { DEFAULT_CLIENT_NAME } from "@/components/auth/use-oauth-actions";
import { reconnectWithToken } from "@/components/project-shell/project-flows";
import { DESKTOP_OAUTH_REDIRECT_URI, dropPendingOAuthCallback, type OAuthCallbackParams } from "@/lib/bridge";
import {
  checkPendingCallback, completeAuthorization, createCallbackGate, setSignInStatus, signInAgainWithNewClient, watchOAuthCallbacks,
  type CallbackOutcome, type OAuthState, type ReceivedToken,
} from "@/lib/oauth";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { OAuthTokenDialog } from "./oauth-token-dialog";

export interface OAuthCallbackHandlerProps {
  // Tells the user how a return ended; the platform's message box by default.
  notify?: (message: string) => void;
}

const alertInWindow = (message: string) => window.alert(message);

// A failed return, said on the card of the flow's tab; one whose client the server refused starts
// again with a new client, and its card says how that ended.
async function failureMessage(outcome: Extract<CallbackOutcome, { ok: false }>): Promise<string> {
  const refusal = outcome.refusedClient;
  if (!refusal) {
    if (outcome.tabId && outcome.message) setSignInStatus(outcome.tabId, outcome.message);
    return outcome.message;
  }
  const save = (oauthState: OAuthState) => useProjectTabStore.getState().updateTabAuth(refusal.tab.id, { oauthState });
  const message = await signInAgainWithNewClient(refusal, outcome.message, { redirectUri: DESKTOP_OAUTH_REDIRECT_URI, clientName: DEFAULT_CLIENT_NAME, save });
  setSignInStatus(refusal.tab.id, message);
  return message;
}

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
      void completeAuthorization(callback, projectTabs(), "desktop").then(async (outcome) => {
        if (!outcome.ok) {
          const message = await failureMessage(outcome);
          return message && latest.current(message);
        }
        if (outcome.tabId === null) return setReceived(outcome.received);
        setSignInStatus(outcome.tabId, outcome.message, { signedIn: true });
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
