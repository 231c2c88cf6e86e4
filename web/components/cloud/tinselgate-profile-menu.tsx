"use client";
import { Check, ChevronDown, LogOut } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { disconnectFromCloud, noteStudioSignInStarted, organizationId, userDisplayName, userInitials } from "@/lib/account";
import { api } from "@/lib/api";
import { openInBrowser } from "@/lib/bridge/open-in-browser";
import { useStudioStore, type CloudUser } from "@/lib/stores";
import { Badge, Button, Spinner, classNames } from "@/components/ui";

export interface TinselgateProfileMenuProps {
  compact?: boolean;
  collapsed?: boolean;
  onDisconnect?: () => void;
  onConnect?: () => void;
  dropdownDirection?: "up" | "down";
}

const TAG = "[Tinselgate Profile]";
const CONFIRM_DISCONNECT = "Disconnecting will close all projects and sign you out. Continue?";

function Avatar({ user, loading }: { user: CloudUser; loading: boolean }) {
  return (
    <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-accent text-xs font-semibold text-white">
      {loading ? <Spinner /> : userInitials(user)}
    </span>
  );
}

// The account menu: a sign-in button, or the user with the organization choice and disconnect.
export function TinselgateProfileMenu({ compact, collapsed, onDisconnect, onConnect, dropdownDirection = "up" }: TinselgateProfileMenuProps) {
  const { tinselGateToken, tinselGateUser: user, tinselGateLoading, organizations, currentOrganizationId, tinselGateAuthUrl } = useStudioStore();
  const [menuOpen, setMenuOpen] = useState(false);
  const [listOpen, setListOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) {
        setMenuOpen(false);
        setListOpen(false);
      }
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [menuOpen]);

  const connect = async () => {
    setConnecting(true);
    try {
      noteStudioSignInStarted();
      await openInBrowser(tinselGateAuthUrl);
      onConnect?.();
    } catch (error) {
      console.error(TAG, "Failed to open browser:", error instanceof Error ? error.message : String(error));
      window.alert("Failed to open browser. Please try again.");
    } finally {
      setConnecting(false);
    }
  };

  const disconnect = async () => {
    if (!window.confirm(CONFIRM_DISCONNECT)) return;
    setBusy(true);
    try {
      await disconnectFromCloud(api);
      onDisconnect?.();
    } finally {
      setBusy(false);
      setMenuOpen(false);
    }
  };

  if (!tinselGateToken || !user) {
    if (collapsed) {
      return <Button variant="ghost" title="Connect to Tinselgate" aria-label="Connect to Tinselgate" onClick={() => void connect()} className="rounded-full">TG</Button>;
    }
    return (
      <Button busy={connecting} onClick={() => void connect()} className="flex w-full flex-col items-start">
        <span>{connecting ? "Connecting..." : "Connect to Tinselgate"}</span>
        <span className="text-xs opacity-80">Sign in for cloud features</span>
      </Button>
    );
  }

  const name = userDisplayName(user);
  if (collapsed) {
    return <span title={`${name} (${user.email})`}><Avatar user={user} loading={tinselGateLoading} /></span>;
  }

  const current = organizations.find((o) => o.id === currentOrganizationId) ?? organizations[0];
  const disconnectLabel = busy ? "Disconnecting..." : null;

  if (!compact) {
    return (
      <div className="flex flex-col gap-2 rounded-lg border border-foreground/10 p-4">
        <div className="flex items-center gap-3">
          <Avatar user={user} loading={tinselGateLoading} />
          <div className="flex-1">
            <div className="font-medium">{name}</div>
            <div className="text-xs text-muted">{user.email}</div>
          </div>
          <Badge tone="success">Connected</Badge>
        </div>
        <div className="text-xs text-muted">User ID: {String(user.id).slice(0, 12)}...</div>
        {user.organizations.length > 0 && <div className="text-xs text-muted">Organizations: {user.organizations.length}</div>}
        <Button variant="danger" busy={busy} onClick={() => void disconnect()}>{disconnectLabel ?? "Disconnect"}</Button>
      </div>
    );
  }

  const orgName = current?.name ?? "QUELLWORK";
  return (
    <div ref={root} className="relative">
      <button type="button" aria-expanded={menuOpen} onClick={() => setMenuOpen(!menuOpen)}
        className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-foreground/5">
        <Avatar user={user} loading={tinselGateLoading} />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm">{name}</span>
          <span className="block truncate text-xs text-muted">{user.email}</span>
        </span>
      </button>
      {menuOpen && (
        <div role="menu" className={classNames(
          "absolute left-0 z-40 w-64 rounded-md border border-foreground/10 bg-background p-2 shadow-lg",
          dropdownDirection === "up" ? "bottom-full mb-2" : "top-full mt-2",
        )}>
          <div className="flex items-center gap-2 p-2">
            <Avatar user={user} loading={tinselGateLoading} />
            <div className="min-w-0">
              <div className="truncate text-sm font-medium">{name}</div>
              <div className="truncate text-xs text-muted">{orgName}</div>
              <div className="truncate text-xs text-muted">{user.email}</div>
            </div>
          </div>
          <button type="button" onClick={() => setListOpen(!listOpen)} className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-sm hover:bg-foreground/5">
            <span className="flex-1 text-left">{current?.name ?? "QuellWork"}</span>
            <ChevronDown className="h-4 w-4" aria-hidden />
          </button>
          {listOpen && (
            <div className="my-1 rounded border border-foreground/10 p-1">
              <div className="px-2 py-1 text-xs uppercase text-muted">Organizations</div>
              {organizations.length === 0 && <div className="px-2 py-1 text-xs text-muted">No organizations found</div>}
              {organizations.map((organization) => (
                <button key={organization.id} type="button" role="menuitemradio" aria-checked={organization === current}
                  onClick={() => {
                    useStudioStore.getState().setCurrentOrganizationId(organizationId(organization) ?? null);
                    setListOpen(false);
                    setMenuOpen(false);
                  }}
                  className="flex w-full items-center gap-2 rounded px-2 py-1 text-sm hover:bg-foreground/5">
                  <span className="flex-1 text-left">{organization.name}</span>
                  {organization === current && <Check className="h-4 w-4" aria-hidden />}
                </button>
              ))}
            </div>
          )}
          <button type="button" disabled={busy} onClick={() => void disconnect()}
            className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-sm text-red-500 hover:bg-foreground/5">
            {busy ? <Spinner /> : <LogOut className="h-4 w-4" aria-hidden />}
            {disconnectLabel ?? "Disconnect from Tinselgate"}
          </button>
        </div>
      )}
    </div>
  );
}
