import { useCallback, useSyncExternalStore, type SetStateAction } from "react";
import { useProjectTabStore } from "@/lib/stores";
import type { ListedTool } from "./tool-call";
import type { FormValues } from "./tool-form";

// What a tool view shows lives in a record outside the component, so that a write lands whether or
// not the component that made it is still mounted: a call's answer that comes after the page was
// built afresh (or in the same render as the rebuild) reaches the view built in its place.
// The tool view of an HTTP server's tab keeps its record here while it is open, and is shown again
// from it when the tools page is built afresh for the same tab (at each reconnect: a refusal of its
// token, the sign-in after it). A project's sources reload its tools, whose view then starts
// afresh, so only HTTP tabs keep theirs.

export interface ToolViewState {
  values: FormValues;
  result: unknown;
  durationMs: number | null;
  executing: boolean;
  // Counts the replies, so that a widget is handed an equal one again.
  dataVersion: number;
}

export class ToolViewRecord {
  private state: ToolViewState = { values: {}, result: undefined, durationMs: null, executing: false, dataVersion: 0 };
  private readonly listeners = new Set<() => void>();

  // `key`: the tab and server it is kept for; null for a view that is not kept.
  constructor(readonly tool: ListedTool, readonly key: string | null) {}

  get<K extends keyof ToolViewState>(field: K): ToolViewState[K] {
    return this.state[field];
  }

  set<K extends keyof ToolViewState>(field: K, next: SetStateAction<ToolViewState[K]>): void {
    const current = this.state[field];
    const value = typeof next === "function" ? (next as (previous: ToolViewState[K]) => ToolViewState[K])(current) : next;
    if (Object.is(value, current)) return;
    this.state = { ...this.state, [field]: value };
    for (const listener of [...this.listeners]) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

// One field of a view's record, read and written as a component's state.
export function useToolViewField<K extends keyof ToolViewState>(view: ToolViewRecord, field: K) {
  const read = () => view.get(field);
  const value = useSyncExternalStore(view.subscribe, read, read);
  const set = useCallback((next: SetStateAction<ToolViewState[K]>) => view.set(field, next), [view, field]);
  return [value, set] as const;
}

let kept: ToolViewRecord | null = null;

// The key of the active tab's view when it keeps one; null in the all-projects view and for any
// tab but an HTTP server's.
export function keptViewKey(): string | null {
  const { tabs, activeTabId, isAllMode } = useProjectTabStore.getState();
  const tab = tabs.find((t) => t.id === activeTabId);
  return !isAllMode && tab?.project.connectionType === "http" ? `${tab.id}\n${tab.project.path}` : null;
}

// The view kept for `key`; another tab's is let go.
export function keptToolView(key: string | null): ToolViewRecord | null {
  if (kept && kept.key !== key) kept = null;
  return kept;
}

// A new view of `tool` for the active tab, kept in place of any other when the tab keeps one.
export function newToolView(tool: ListedTool): ToolViewRecord {
  const view = new ToolViewRecord(tool, keptViewKey());
  kept = view.key ? view : null;
  return view;
}

export function letKeptToolViewGo(): void {
  kept = null;
}
