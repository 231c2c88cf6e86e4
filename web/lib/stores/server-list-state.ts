import { create } from "zustand";

// What the server lists in the studio store (`tools`, `resources`, `prompts`) stand for: the view
// they were loaded for and what their latest load came to. A page shows a list only for its own
// view, so a list loaded for another tab never shows under this one.

export type ServerList = "tools" | "resources" | "prompts";
export const SERVER_LISTS: readonly ServerList[] = ["tools", "resources", "prompts"];

// Why a list was cut short of what the server offered: the item bound, the page bound, or a
// cursor that came round again (web/lib/api/list-pages).
export type ListCut = "items" | "pages" | "cursor";

// "idle": nothing loaded for the view (none asked, or its server is not connected).
export type ServerListStatus = "idle" | "loading" | "answered" | "failed";

export interface ServerListState {
  // The view the items belong to (`listViewOf`); null when they belong to none.
  view: string | null;
  status: ServerListStatus;
  // The latest load's failure; its items are then empty.
  failure: string | null;
  // The server offered more than was read, and which bound ended the read; null when all was read.
  cut: ListCut | null;
}

export const IDLE_LIST: ServerListState = { view: null, status: "idle", failure: null, cut: null };

type ServerListStates = Record<ServerList, ServerListState> & {
  setState: (list: ServerList, state: ServerListState) => void;
};

export const useServerListStore = create<ServerListStates>((set) => ({
  tools: IDLE_LIST,
  resources: IDLE_LIST,
  prompts: IDLE_LIST,
  setState: (list, state) => set({ [list]: state } as Partial<ServerListStates>),
}));

// The view of the tab store: every connected project in the all-projects mode, else the active tab.
export function listViewOf(tabs: { isAllMode: boolean; activeTabId: string | null }): string {
  return tabs.isAllMode ? "all" : `tab:${tabs.activeTabId ?? ""}`;
}
