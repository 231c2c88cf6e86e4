"use client";
import { KeyRound } from "lucide-react";
import { useRouter } from "next/navigation";
import { connectTab } from "@/components/project-shell/project-flows";
import { Button } from "@/components/ui";
import { pendingStepUp, stepUpText, type OAuthState } from "@/lib/oauth";
import type { ProjectTab } from "@/lib/stores";

export const SIGN_IN_REQUIRED_TITLE = "Action Required";
export const SIGN_IN_REQUIRED_TEXT = "This server asks you to sign in before the studio may connect. Sign in on the Authentication page; the project then connects by itself.";
export const OPEN_AUTHENTICATION_LABEL = "Sign In on the Authentication Page";

// The query of the authentication page that opens one tab's card.
export const AUTH_TAB_QUERY = "tab";
export const authenticationPageFor = (tabId: string) => `/auth?${AUTH_TAB_QUERY}=${encodeURIComponent(tabId)}`;

// A server that refused the connect for want of scope names the permission it asks for.
function signInRequiredText(tab: ProjectTab): string {
  const stepUp = pendingStepUp(tab.auth);
  return stepUp ? stepUpText(tab.auth.oauthState as OAuthState | undefined, stepUp) : SIGN_IN_REQUIRED_TEXT;
}

// In place of "Connection Failed" for such a tab: what the user has to do, and the way there.
export function SignInRequired({ tab }: { tab: ProjectTab }) {
  const router = useRouter();
  return (
    <div className="flex max-w-xl flex-col items-center gap-3 text-center" data-testid="sign-in-required">
      <KeyRound aria-hidden className="h-6 w-6 text-amber-500" />
      <h2 className="text-lg font-semibold">{SIGN_IN_REQUIRED_TITLE}</h2>
      <p className="text-sm">{signInRequiredText(tab)}</p>
      <div className="flex flex-wrap justify-center gap-2">
        <Button variant="primary" onClick={() => router.push(authenticationPageFor(tab.id))}>{OPEN_AUTHENTICATION_LABEL}</Button>
        <Button onClick={() => void connectTab(tab.id)}>Retry Connection</Button>
      </div>
      <p className="break-all text-xs text-muted" data-testid="sign-in-required-detail">{tab.connectionError}</p>
    </div>
  );
}
