import { errorText } from "@/lib/bridge/shell";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { IDLE_LIST, listViewOf, useServerListStore, type ListCut, type ServerList, type ServerListState } from "@/lib/stores/server-list-state";
import { useStudioStore } from "@/lib/stores/studio-store";
import { LIST_PAGE_LIMIT } from "./list-pages";
import { api } from "./studio-api";

export type { ServerList };

type Item = Record<string, unknown>;
type Reply = Partial<Record<ServerList, Item[]>> & { cut?: ListCut };
type Listed = { items: Item[]; cut: ListCut | null };

const fromReply = (list: ServerList, reply: Reply | undefined): Listed =>
  ({ items: reply?.[list] ?? [], cut: reply?.cut ?? null });

const FROM_ALL_PROJECTS: Record<ServerList, () => Promise<Reply>> = {
  tools: () => api.getToolsFromAllProjects(),
  resources: () => api.getResourcesFromAllProjects(),
  prompts: () => api.getPromptsFromAllProjects(),
};

const FROM_ACTIVE_CONNECTION: Record<ServerList, () => Promise<Reply>> = {
  tools: () => api.getTools(),
  resources: () => api.getResources(),
  prompts: () => api.getPrompts(),
};

function keepItems(list: ServerList, items: Item[]): void {
  const studio = useStudioStore.getState();
  if (list === "tools") studio.setTools(items);
  else if (list === "resources") studio.setResources(items);
  else studio.setPrompts(items);
}

const currentView = () => listViewOf(useProjectTabStore.getState());
const setListState = (list: ServerList, state: ServerListState) => useServerListStore.getState().setState(list, state);

// The latest load of each list: what an earlier one answers is dropped.
const latest: Record<ServerList, number> = { tools: 0, resources: 0, prompts: 0 };

// Where the view's list is read: every connected project, or the active tab's own connection
// (never another tab's that happens to be the active connection); null when the active tab's
// server is not connected. Without tabs, the active connection.
function sourceOf(list: ServerList): (() => Promise<Listed>) | null {
  const tabs = useProjectTabStore.getState();
  if (tabs.isAllMode) return async () => fromReply(list, await FROM_ALL_PROJECTS[list]());
  const tab = tabs.getActiveTab();
  if (!tab) return async () => fromReply(list, await FROM_ACTIVE_CONNECTION[list]());
  const key = tab.project.path;
  if (!tab.isConnected || !api.isConnectedTo(key)) return null;
  return async () => fromReply(list, await api.listOnProject(key, list));
}

// Loads one of the server's lists into the studio store for the present view (the active tab, or
// every connected project in the all-projects mode), with its loading flag on until the latest
// load ends. Only the latest load of the view that is still shown is kept: a reply that comes
// after a newer load started or after the view changed is dropped. A failure leaves the list empty
// with its text. Answers the failure's text, or null.
export async function loadServerList(list: ServerList): Promise<string | null> {
  const request = ++latest[list];
  const view = currentView();
  const source = sourceOf(list);
  if (!source) {
    keepItems(list, []);
    setListState(list, { ...IDLE_LIST, view });
    useStudioStore.getState().setLoading(list, false);
    return null;
  }
  const held = useServerListStore.getState()[list];
  // Another view's items never stand for this one, not even while it loads.
  if (held.view !== view) keepItems(list, []);
  setListState(list, { view, status: "loading", failure: null, cut: held.view === view ? held.cut : null });
  useStudioStore.getState().setLoading(list, true);
  const current = () => request === latest[list] && currentView() === view;
  try {
    const { items, cut } = await source();
    if (current()) {
      keepItems(list, items);
      setListState(list, { view, status: "answered", failure: null, cut });
    }
    return null;
  } catch (error) {
    const text = errorText(error) || "Unknown error";
    console.error(`Failed to load ${list}:`, text);
    if (!current()) return null;
    keepItems(list, []);
    setListState(list, { view, status: "failed", failure: text, cut: null });
    return text;
  } finally {
    if (request === latest[list]) useStudioStore.getState().setLoading(list, false);
  }
}

// Empties a list (a change of project): a load under way is dropped when it answers.
export function clearServerList(list: ServerList): void {
  latest[list] += 1;
  keepItems(list, []);
  setListState(list, IDLE_LIST);
  useStudioStore.getState().setLoading(list, false);
}

const ONE: Record<ServerList, string> = { tools: "tool", resources: "resource", prompts: "prompt" };
const number = (n: number) => n.toLocaleString("en-US");

// "the 15,000 tools … are shown", "the 1 tool … is shown", with the words between.
const shownOf = (list: ServerList, count: number, where: string) =>
  count === 1 ? `the 1 ${ONE[list]} ${where} is shown` : `the ${number(count)} ${list} ${where} are shown`;

// The line a page shows when the server offered more than was read: it names the bound that
// ended the read and how many items it shows.
export function listLimitNotice(list: ServerList, count: number, cut: ListCut): string {
  if (cut === "pages") {
    const head = `The server's ${list} list goes on past ${number(LIST_PAGE_LIMIT)} pages, the most the studio reads:`;
    return count === 0 ? `${head} those pages held no ${list}.` : `${head} ${shownOf(list, count, "of those pages")}.`;
  }
  if (cut === "cursor") {
    const head = `The server named a page of its ${list} list a second time (a repeated cursor), so the studio stopped reading it:`;
    return count === 0 ? `${head} no ${list} came before it.` : `${head} ${shownOf(list, count, "read before")}.`;
  }
  return `The server lists more ${list} than the studio reads: the first ${number(count)} are shown.`;
}
