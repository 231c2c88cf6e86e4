"use client";
import { AlertCircle, Folder, KeyRound, Layers, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { SIGN_IN_REQUIRED_TITLE } from "@/components/auth/sign-in-required";
import { AddServerDialog } from "@/components/shared/on-demand-dialogs";
import { addProject } from "@/components/project-shell/project-flows";
import { ClippedText, Tooltip, classNames } from "@/components/ui";
import { trackEvent, ANALYTICS_EVENTS } from "@/lib/analytics";
import { asksForSignIn } from "@/lib/oauth/challenge";
import { useProjectTabStore } from "@/lib/stores";
import { SelectProjectDialog } from "./select-project-dialog";

export interface ProjectSwitcherProps {
  collapsed: boolean;
  // A request from the sidebar to open the selection dialog, acknowledged with `onOpenHandled`.
  openRequested?: boolean;
  onOpenHandled?: () => void;
}

// The sidebar's project control: its trigger, the "Select Project" dialog and the add-server dialog.
export function ProjectSwitcher({ collapsed, openRequested = false, onOpenHandled }: ProjectSwitcherProps) {
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [addNotice, setAddNotice] = useState<string | null>(null);
  const [switchingId, setSwitchingId] = useState<string | null>(null);
  const tabs = useProjectTabStore((s) => s.tabs);
  const isAllMode = useProjectTabStore((s) => s.isAllMode);
  const activeTab = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId) ?? null);

  const closeAdding = () => {
    setAdding(false);
    setAddNotice(null);
  };

  useEffect(() => {
    if (!openRequested) return;
    setAdding(false);
    setAddNotice(null);
    setOpen(true);
    onOpenHandled?.();
  }, [openRequested, onOpenHandled]);

  const toggle = () => {
    if (!open) trackEvent(ANALYTICS_EVENTS.PROJECT_SELECTOR_OPENED, { view_type: collapsed ? "collapsed" : "expanded" });
    setOpen(!open);
  };

  // A tab waiting for a sign-in is not shown as failed.
  const signIn = asksForSignIn(activeTab);
  const error = signIn ? null : activeTab?.connectionError ?? null;
  const errorTip = signIn ? SIGN_IN_REQUIRED_TITLE : error ? `Error: ${error}` : null;

  return (
    <>
      {collapsed ? (
        <Tooltip text={errorTip ?? activeTab?.project.name ?? "Projects"} side="right">
          <button
            type="button"
            aria-label="Projects"
            onClick={toggle}
            className="flex h-10 w-10 items-center justify-center rounded-md border border-foreground/10 hover:bg-foreground/5"
          >
            {signIn ? (
              <KeyRound aria-hidden className="h-4 w-4 text-amber-500" />
            ) : error ? (
              <AlertCircle aria-hidden className="h-4 w-4 text-red-500" />
            ) : (
              <Folder aria-hidden className={classNames("h-4 w-4", activeTab?.isConnected ? "text-accent" : "text-muted")} />
            )}
          </button>
        </Tooltip>
      ) : (
        <Tooltip text={errorTip} className="flex w-full">
          <button
            type="button"
            data-testid="project-switcher-trigger"
            onClick={toggle}
            className="flex w-full items-center gap-2 rounded-md border border-foreground/10 px-3 py-2 text-left text-sm hover:bg-foreground/5"
          >
            {switchingId ? (
              <Loader2 aria-hidden className="h-4 w-4 animate-spin" />
            ) : isAllMode ? (
              <Layers aria-hidden className="h-4 w-4 text-accent" />
            ) : signIn ? (
              <KeyRound aria-hidden className="h-4 w-4 text-amber-500" />
            ) : error ? (
              <AlertCircle aria-hidden className="h-4 w-4 text-red-500" />
            ) : (
              <Folder aria-hidden className="h-4 w-4 text-muted" />
            )}
            <ClippedText text={isAllMode ? "All Projects" : activeTab?.project.name ?? "No Project"} className="flex-1" />
            {activeTab?.isConnected && !error && <span aria-label="connected" className="h-2 w-2 rounded-full bg-emerald-500" />}
            {error && <span aria-label="connection error" className="h-2 w-2 rounded-full bg-red-500" />}
            {signIn && <span aria-label="sign-in required" className="h-2 w-2 rounded-full bg-amber-500" />}
            {tabs.length > 1 && (
              <span data-testid="tab-count" className="flex h-5 min-w-5 items-center justify-center rounded-full bg-foreground/10 px-1 text-[10px] font-semibold">
                {tabs.length}
              </span>
            )}
          </button>
        </Tooltip>
      )}
      <SelectProjectDialog
        open={open}
        onClose={() => setOpen(false)}
        switchingId={switchingId}
        onSwitching={setSwitchingId}
        onAddNew={() => {
          setOpen(false);
          setAdding(true);
        }}
      />
      <AddServerDialog
        open={adding}
        onClose={closeAdding}
        notice={addNotice}
        onConnect={(record) => {
          setAddNotice(null);
          void addProject(record, closeAdding).then((notice) => notice && setAddNotice(notice));
        }}
      />
    </>
  );
}
