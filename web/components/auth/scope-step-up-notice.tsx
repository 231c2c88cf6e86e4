"use client";
import { ShieldAlert } from "lucide-react";
import { useRouter } from "next/navigation";
import { Button } from "@/components/ui";
import { stepUpText, type OAuthState } from "@/lib/oauth";
import { useProjectTabStore } from "@/lib/stores";
import { OPEN_AUTHENTICATION_LABEL, authenticationPageFor } from "./sign-in-required";

// What a server that refused the tab's token for want of scope asks for: the permission, and the
// way to the sign-in that asks for it (none once a token of that sign-in was refused again).
export function ScopeStepUpNotice({ tabId, withLink = true }: { tabId: string | null | undefined; withLink?: boolean }) {
  const router = useRouter();
  const tab = useProjectTabStore((s) => s.tabs.find((t) => t.id === tabId) ?? null);
  const stepUp = tab?.auth.scopeStepUp;
  if (!tab || !stepUp || (stepUp.signedInWith && !stepUp.refusedAgain)) return null;
  return (
    <div role="status" className="flex flex-wrap items-center gap-3 rounded-md border border-amber-500/40 bg-amber-500/5 px-3 py-2 text-sm" data-testid="scope-step-up">
      <ShieldAlert aria-hidden className="h-4 w-4 shrink-0 text-amber-500" />
      <p className="min-w-0 flex-1 break-words">{stepUpText(tab.auth.oauthState as OAuthState | undefined, stepUp)}</p>
      {withLink && !stepUp.refusedAgain && (
        <Button size="sm" onClick={() => router.push(authenticationPageFor(tab.id))}>{OPEN_AUTHENTICATION_LABEL}</Button>
      )}
    </div>
  );
}
