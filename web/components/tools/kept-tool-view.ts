import { useProjectTabStore } from "@/lib/stores";
import type { ListedTool } from "./tool-call";
import type { FormValues } from "./tool-form";

// The tool view of an HTTP server's tab outlives the page's rebuild at each reconnect (a refusal of
// its token, the sign-in after it): its tool, typed values and last result are kept here while it
// is open, and shown again when the tools page is built afresh for the same tab. A project's
// sources reload its tools, whose view then starts afresh, so only HTTP tabs keep theirs.

export interface ToolViewState {
  values: FormValues;
  result: unknown;
  durationMs: number | null;
}

export interface KeptToolView extends ToolViewState {
  // The tab and server the view belongs to.
  key: string;
  tool: ListedTool;
}

let kept: KeptToolView | null = null;

// The key of the active tab's view when it keeps one; null in the all-projects view and for any
// tab but an HTTP server's.
export function keptViewKey(): string | null {
  const { tabs, activeTabId, isAllMode } = useProjectTabStore.getState();
  const tab = tabs.find((t) => t.id === activeTabId);
  return !isAllMode && tab?.project.connectionType === "http" ? `${tab.id}\n${tab.project.path}` : null;
}

// The view kept for `key`; another tab's is let go.
export function keptToolView(key: string | null): KeptToolView | null {
  if (kept && kept.key !== key) kept = null;
  return kept;
}

export function keepToolView(view: KeptToolView | null): void {
  kept = view;
}
