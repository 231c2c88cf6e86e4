"use client";
import { AlertCircle, Box, KeyRound, Layers, Loader2, Plus, RotateCw, Trash2 } from "lucide-react";
import { useRouter } from "next/navigation";
import { useRef, useState } from "react";
import { SIGN_IN_REQUIRED_TITLE, authenticationPageFor } from "@/components/auth/sign-in-required";
import { connectTab, removeProjectTab, setAllProjectsMode, switchToTab, toggleTabConnection } from "@/components/project-shell/project-flows";
import { Button, ClippedText, Dialog, IconButton, SearchField, Switch, classNames } from "@/components/ui";
import { asksForSignIn } from "@/lib/oauth/challenge";
import { connectAttemptText } from "@/lib/shell-logic/connect-attempt";
import { connectionTypeLabel } from "@/lib/shell-logic/project-list";
import { useProjectTabStore, type ProjectTab } from "@/lib/stores";

function matches(tab: ProjectTab, search: string): boolean {
  const needle = search.toLowerCase();
  return tab.project.name.toLowerCase().includes(needle) || tab.project.path.toLowerCase().includes(needle);
}

// A tab waiting for a sign-in says so, as the sidebar does, rather than quoting the refusal.
export function stateText(tab: ProjectTab): string {
  if (asksForSignIn(tab)) return `${SIGN_IN_REQUIRED_TITLE} | ${connectionTypeLabel(tab.project)}`;
  if (tab.connectionError) return `Error: ${tab.connectionError}`;
  const attempt = connectAttemptText(tab);
  const state = tab.isConnected ? "Connected" : tab.isConnecting ? `Connecting...${attempt ? ` (${attempt})` : ""}` : "Disconnected";
  return `${state} | ${connectionTypeLabel(tab.project)}`;
}

export function SelectProjectDialog({ open, onClose, switchingId, onSwitching, onAddNew }: {
  open: boolean;
  onClose: () => void;
  switchingId: string | null;
  onSwitching: (tabId: string | null) => void;
  onAddNew: () => void;
}) {
  const [search, setSearch] = useState("");
  const searchField = useRef<HTMLInputElement>(null);
  const tabs = useProjectTabStore((s) => s.tabs);
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const isAllMode = useProjectTabStore((s) => s.isAllMode);
  const connectedCount = tabs.filter((t) => t.isConnected).length;
  const shown = tabs.filter((t) => matches(t, search));

  const close = () => {
    setSearch("");
    onClose();
  };

  return (
    <Dialog open={open} onClose={close} title="Select Project" subtitle="Manage your active agent environments" initialFocus={searchField}>
      <div className="flex flex-col gap-3">
        <SearchField ref={searchField} value={search} onChange={setSearch} label="Search projects" placeholder="Search projects..." />
        <ul className="flex flex-col gap-1" aria-label="Projects">
          {connectedCount > 1 && (
            <li>
              <button
                type="button"
                onClick={() => {
                  close();
                  setAllProjectsMode();
                }}
                className={classNames("flex w-full items-center gap-3 rounded-md px-3 py-2 text-left hover:bg-foreground/5", isAllMode && "bg-accent/15")}
              >
                <Layers aria-hidden className="h-4 w-4 text-accent" />
                <span className="flex flex-col">
                  <span className="text-sm font-medium">All Projects</span>
                  <span className="text-xs text-muted">Select all projects in workspace</span>
                </span>
              </button>
            </li>
          )}
          {shown.map((tab) => (
            <ProjectRow
              key={tab.id}
              tab={tab}
              active={!isAllMode && tab.id === activeTabId}
              switching={tab.id === switchingId}
              onChoose={() => {
                switchToTab(tab.id, { onSwitching });
                close();
              }}
              onClose={close}
            />
          ))}
        </ul>
        {tabs.length === 0 ? (
          <div className="py-6 text-center">
            <p className="text-sm font-medium">No projects yet</p>
            <p className="text-xs text-muted">Add one below to get started</p>
          </div>
        ) : shown.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted">No projects match &quot;{search}&quot;</p>
        ) : null}
        <Button
          icon={Plus}
          onClick={() => {
            setSearch("");
            onAddNew();
          }}
        >
          Add New Project
        </Button>
      </div>
    </Dialog>
  );
}

function ProjectRow({ tab, active, switching, onChoose, onClose }: {
  tab: ProjectTab;
  active: boolean;
  switching: boolean;
  onChoose: () => void;
  onClose: () => void;
}) {
  const router = useRouter();
  const signIn = asksForSignIn(tab);
  const error = signIn ? null : tab.connectionError;
  const Icon = switching || tab.isConnecting ? Loader2 : signIn ? KeyRound : error ? AlertCircle : Box;
  const connectAction = tab.isConnected ? "Disconnect" : "Connect";
  return (
    <li
      data-testid="project-row"
      className={classNames(
        "group flex items-center gap-2 rounded-md px-3 py-2",
        active && (error ? "bg-red-500/10" : signIn ? "bg-amber-500/10" : "bg-accent/15"),
        switching && "opacity-50",
      )}
    >
      <button type="button" disabled={switching} onClick={onChoose} className="flex min-w-0 flex-1 items-center gap-3 text-left">
        <Icon
          aria-hidden
          className={classNames(
            "h-4 w-4 shrink-0",
            (switching || tab.isConnecting) && "animate-spin",
            error ? "text-red-500" : signIn ? "text-amber-500" : tab.isConnected ? "text-accent" : "text-muted",
          )}
        />
        <span className="flex min-w-0 flex-col">
          <ClippedText text={tab.project.name} className="text-sm font-medium" />
          <span className={classNames("truncate text-xs", error ? "text-red-500" : signIn ? "text-amber-600 dark:text-amber-400" : "text-muted")}>{stateText(tab)}</span>
        </span>
      </button>
      {signIn && (
        <IconButton
          icon={KeyRound}
          label="Sign in on the Authentication page"
          size="sm"
          onClick={() => {
            onClose();
            router.push(authenticationPageFor(tab.id));
          }}
        />
      )}
      {tab.connectionError && <IconButton icon={RotateCw} label="Retry connection" size="sm" onClick={() => void connectTab(tab.id)} />}
      <Switch checked={tab.isConnected} label={connectAction} title={connectAction} onChange={() => void toggleTabConnection(tab.id)} />
      <IconButton icon={Trash2} label="Disconnect and remove project" size="sm" onClick={() => void removeProjectTab(tab.id)} />
    </li>
  );
}
