"use client";
import { KeyRound } from "lucide-react";
import { useRouter } from "next/navigation";
import { useState } from "react";
import { Button } from "@/components/ui";
import { useOAuthRedirectUri } from "@/lib/bridge";
import { setSignInStatus, useShownSignInStatus } from "@/lib/oauth/sign-in-status";
import { pendingStepUp } from "@/lib/oauth/step-up";
import { useProjectTabStore } from "@/lib/stores";
import { oauthTabOf } from "./oauth-tabs";
import { OPEN_AUTHENTICATION_LABEL, authenticationPageFor } from "./sign-in-required";
import { signInTab } from "./use-oauth-actions";

export const SIGN_IN_AGAIN_TEXT = "The server refused the session's token. Sign in again; once the server is connected with the new token, Execute runs with the values here.";
export const SIGN_IN_AGAIN_LABEL = "Sign In Again";

// Beside a form whose server refused the tab's token: the sign-in started from here, so that the
// form and its values stay; without a client set up yet, the way to the authentication page.
export function SignInAgainNotice({ tabId }: { tabId: string | null | undefined }) {
  const router = useRouter();
  const redirectUri = useOAuthRedirectUri();
  const [starting, setStarting] = useState(false);
  const tab = useProjectTabStore((s) => s.tabs.find((t) => t.id === tabId) ?? null);
  const oauthTab = tab && oauthTabOf(tab);
  const status = useShownSignInStatus(oauthTab);
  // A refusal for want of scope has a notice of its own.
  if (!tab || !oauthTab?.signInAsked || pendingStepUp(tab.auth)) return null;
  const state = oauthTab.auth?.oauthState;
  const start = async () => {
    if (!state || starting) return;
    setStarting(true);
    try {
      setSignInStatus(tab.id, await signInTab(oauthTab, state, redirectUri));
    } finally {
      setStarting(false);
    }
  };
  return (
    <div role="status" className="flex flex-col gap-2 rounded-md border border-amber-500/40 bg-amber-500/5 px-3 py-2 text-sm" data-testid="sign-in-again">
      <div className="flex flex-wrap items-center gap-3">
        <KeyRound aria-hidden className="h-4 w-4 shrink-0 text-amber-500" />
        <p className="min-w-0 flex-1 break-words">{SIGN_IN_AGAIN_TEXT}</p>
        {state?.clientRegistration ? (
          <Button size="sm" busy={starting} onClick={() => void start()}>{SIGN_IN_AGAIN_LABEL}</Button>
        ) : (
          <Button size="sm" onClick={() => router.push(authenticationPageFor(tab.id))}>{OPEN_AUTHENTICATION_LABEL}</Button>
        )}
      </div>
      {status && <p className="text-xs text-muted" data-testid="sign-in-again-status">{status}</p>}
    </div>
  );
}
