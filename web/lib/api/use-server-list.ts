"use client";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { listViewOf, useServerListStore, type ListCut, type ServerList } from "@/lib/stores/server-list-state";
import { useStudioStore } from "@/lib/stores/studio-store";

const NONE: never[] = [];

export interface ServerListView<T> {
  // The view's items: none while the store holds another view's.
  items: T[];
  loading: boolean;
  // The server answered this list (an empty one too).
  answered: boolean;
  failure: string | null;
  // Why the server's list was read only in part; null when it was read whole.
  cut: ListCut | null;
}

// One of the server's lists as a page of the present view shows it.
export function useServerList<T = Record<string, unknown>>(list: ServerList): ServerListView<T> {
  const view = useProjectTabStore(listViewOf);
  const state = useServerListStore((s) => s[list]);
  const items = useStudioStore((s) => s[list]) as unknown as T[];
  const own = state.view === view;
  return {
    items: own ? items : NONE,
    loading: own && state.status === "loading",
    answered: own && state.status === "answered",
    failure: own ? state.failure : null,
    cut: own ? state.cut : null,
  };
}
