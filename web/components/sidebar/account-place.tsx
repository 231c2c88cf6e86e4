"use client";
import { User } from "lucide-react";
import { useState } from "react";
import { TinselgateProfileMenu } from "@/components/cloud/tinselgate-profile-menu";
import { TinselgateOnboarding } from "@/components/cloud/tinselgate-onboarding";
import { classNames } from "@/components/ui";
import { useStudioStore } from "@/lib/stores";

// The footer's cloud account: the compact account menu once signed in, else the entry that opens
// the sign-in dialog.
export function AccountPlace({ collapsed }: { collapsed: boolean }) {
  const signedIn = useStudioStore((s) => Boolean(s.tinselGateToken && s.tinselGateUser));
  const [signingIn, setSigningIn] = useState(false);
  const closeSignIn = () => setSigningIn(false);
  return (
    <>
      {signedIn ? (
        <TinselgateProfileMenu compact collapsed={collapsed} dropdownDirection="up" />
      ) : (
        <button
          type="button"
          aria-label="Connect to Tinselgate"
          onClick={() => setSigningIn(true)}
          className={classNames("flex items-center gap-2 rounded-md px-2 py-2 text-left hover:bg-foreground/5", collapsed && "justify-center")}
        >
          <User aria-hidden className="h-4 w-4 shrink-0" />
          {!collapsed && (
            <span className="flex flex-col">
              <span className="text-xs font-medium">Connect to Tinselgate</span>
              <span className="text-[10px] text-muted">Sign in for cloud features</span>
            </span>
          )}
        </button>
      )}
      {signingIn && <TinselgateOnboarding onConnected={closeSignIn} onDismiss={closeSignIn} />}
    </>
  );
}
