"use client";
import { User } from "lucide-react";
import { classNames } from "@/components/ui";
import { useStudioStore } from "@/lib/stores";

// The cloud account entry of the footer. The account menu and the sign-in dialog come with the
// cloud sign-in screens; until then it shows the sign-in entry without an action.
export function AccountPlace({ collapsed, onSignIn }: { collapsed: boolean; onSignIn?: () => void }) {
  const signedIn = useStudioStore((s) => Boolean(s.tinselGateToken && s.tinselGateUser));
  if (signedIn) return null;
  return (
    <button
      type="button"
      aria-label="Connect to Tinselgate"
      onClick={onSignIn}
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
  );
}
