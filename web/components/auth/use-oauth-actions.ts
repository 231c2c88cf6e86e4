"use client";
import { useState } from "react";
import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import {
  CHALLENGE_DISCOVERY_TYPE, registerOAuthClient, runAnnouncedDiscovery, runDiscovery, setSignInStatus, startSignIn, typedClientState,
  useShownSignInStatus,
  type AnnouncedDiscovery, type OAuthProjectAuth, type OAuthState, type OAuthTab,
} from "@/lib/oauth";
import { useProjectTabStore } from "@/lib/stores";

export const DEFAULT_DISCOVERY_ADDRESS = "http://localhost:3005";
export const DEFAULT_CLIENT_NAME = "QuellWork Studio";

type Busy = "discovering" | "registering" | "authorizing" | null;

export function initialDiscoveryAddress(announced: AnnouncedDiscovery | null | undefined): string {
  const metadata = announced?.wellKnownEndpoints?.protectedResource;
  if (announced?.type === CHALLENGE_DISCOVERY_TYPE && metadata) return new URL(metadata).origin;
  return announced?.port ? `http://localhost:${announced.port}` : DEFAULT_DISCOVERY_ADDRESS;
}

const saveTabState = (tabId: string) => (oauthState: OAuthState) => useProjectTabStore.getState().updateTabAuth(tabId, { oauthState });

// Authorize Session: the sign-in in the browser, with a new client first after a refusal or when
// the server no longer knows the client. Answers the status line.
export function signInTab(tab: OAuthTab, state: OAuthState, redirectUri: string, clientName = DEFAULT_CLIENT_NAME): Promise<string> {
  return startSignIn({ tab, state, redirectUri, clientName, save: saveTabState(tab.id) });
}

// The OAuth steps of one card: its fields, its busy flag and status line, and the actions that
// write the tab's OAuth state.
export function useOAuthActions(tab: OAuthTab, redirectUri: string) {
  const auth: OAuthProjectAuth = tab.auth ?? {};
  const [discoveryAddress, setDiscoveryAddress] = useState(() => initialDiscoveryAddress(auth.oauthDiscovery));
  const [clientName, setClientName] = useState(DEFAULT_CLIENT_NAME);
  const [clientId, setClientId] = useState("");
  const [busy, setBusy] = useState<Busy>(null);
  const status = useShownSignInStatus(tab);
  const setStatus = (text: string) => setSignInStatus(tab.id, text);

  const saveState = saveTabState(tab.id);
  const run = async (what: Exclude<Busy, null>, step: () => Promise<void>) => {
    if (busy) return;
    setBusy(what);
    try {
      await step();
    } finally {
      setBusy(null);
    }
  };
  const discovered = (outcome: Awaited<ReturnType<typeof runDiscovery>>) => {
    setStatus(outcome.status);
    if (!outcome.ok) return;
    saveState(outcome.oauthState);
    trackEvent(ANALYTICS_EVENTS.AUTH_OAUTH_DISCOVERY_COMPLETED, { project: tab.projectName ?? "" });
  };

  return {
    discoveryAddress, setDiscoveryAddress, clientName, setClientName, clientId, setClientId, busy, status,

    discover: () =>
      run("discovering", async () => {
        setStatus("");
        discovered(await runDiscovery(discoveryAddress, auth.oauthDiscovery, tab.serverUrl));
      }),

    // The addresses the server announced, read as they are.
    discoverAnnounced: () =>
      run("discovering", async () => {
        setStatus("");
        discovered(await runAnnouncedDiscovery(auth.oauthDiscovery ?? {}, tab.serverUrl));
      }),

    useCredentials: () => {
      if (!clientId.trim()) {
        setStatus("Please enter Client ID");
        return;
      }
      saveState(typedClientState(auth.oauthState, discoveryAddress, clientId, redirectUri));
      setStatus("✓ Credentials saved!");
    },

    register: () =>
      run("registering", async () => {
        const state = auth.oauthState;
        if (!state) return;
        const outcome = await registerOAuthClient(state, clientName, redirectUri);
        if (outcome.ok) saveState(outcome.oauthState);
        setStatus(outcome.status);
      }),

    // After a refusal, or when the server no longer knows the client, a new client is registered first.
    authorize: () =>
      run("authorizing", async () => {
        const state = auth.oauthState;
        if (!state) {
          setStatus("Configuration incomplete");
          return;
        }
        setStatus(await signInTab(tab, state, redirectUri, clientName));
      }),

    reset: () => {
      useProjectTabStore.getState().updateTabAuth(tab.id, { oauthState: undefined, jwtToken: undefined, scopeStepUp: undefined });
      setStatus("");
    },
  };
}

export type OAuthActions = ReturnType<typeof useOAuthActions>;
