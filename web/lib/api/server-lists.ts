import { errorText } from "@/lib/bridge/shell";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { IDLE_LIST, listViewOf, SERVER_LISTS, useServerListStore, type ListCut, type ServerList, type ServerListState } from "@/lib/stores/server-list-state";
import { useStudioStore } from "@/lib/stores/studio-store";
import { LIST_PAGE_LIMIT } from "./list-pages";
import { api } from "./studio-api";

export type { ServerList };

type Item = Record<string, unknown>;
type Reply = Partial<Record<ServerList, Item[]>> & { cut?: ListCut };
type Listed = { items: Item[]; cut: ListCut | null };

const fromReply = (list: ServerList, reply: Reply | undefined): Listed =>
  ({ items: reply?.[list] ?? [], cut: reply?.cut ?? null });

type ReadList = (signal: AbortSignal) => Promise<Reply>;

const FROM_ALL_PROJECTS: Record<ServerList, ReadList> = {
  tools: (signal) => api.getToolsFromAllProjects(signal),
  resources: (signal) => api.getResourcesFromAllProjects(signal),
  prompts: (signal) => api.getPromptsFromAllProjects(signal),
};

const FROM_ACTIVE_CONNECTION: Record<ServerList, ReadList> = {
  tools: (signal) => api.getTools({ signal }),
  resources: (signal) => api.getResources({ signal }),
  prompts: (signal) => api.getPrompts({ signal }),
};

function keepItems(list: ServerList, items: Item[]): void {
  const studio = useStudioStore.getState();
  if (list === "tools") studio.setTools(items);
  else if (list === "resources") studio.setResources(items);
  else studio.setPrompts(items);
}

const currentView = () => listViewOf(useProjectTabStore.getState());
const setListState = (list: ServerList, state: ServerListState) => useServerListStore.getState().setState(list, state);

// Where the view's list is read, and which connections that reads (`key`): every connected
// project, or the active tab's own connection (never another tab's that happens to be the active
// connection); null when the active tab's server is not connected. Without tabs, the active
// connection.
interface Source {
  key: string;
  read: (signal: AbortSignal) => Promise<Listed>;
}

function sourceOf(list: ServerList): Source | null {
  const tabs = useProjectTabStore.getState();
  if (tabs.isAllMode) {
    const key = [...api.connections].map(([path, entry]) => `${path}\n${entry.mcpConnectionId}`).join("\n");
    return { key: `all\n${key}`, read: async (signal) => fromReply(list, await FROM_ALL_PROJECTS[list](signal)) };
  }
  const tab = tabs.getActiveTab();
  if (!tab) return { key: `active\n${api.currentConnectionId}`, read: async (signal) => fromReply(list, await FROM_ACTIVE_CONNECTION[list](signal)) };
  const path = tab.project.path;
  const entry = api.connections.get(path);
  if (!tab.isConnected || !entry) return null;
  return { key: `tab\n${path}\n${entry.mcpConnectionId}`, read: async (signal) => fromReply(list, await api.listOnProject(path, list, signal)) };
}

// The read of a list under way: one at a time per list. A load for the same view and connections
// joins it; any other load stops it first.
interface ListRead {
  view: string;
  source: string;
  stop: AbortController;
  done: Promise<string | null>;
  // The loads that wait for it: each with a signal of its own goes when that aborts; one without
  // waits to the end.
  waiting: number;
}

const reads: Partial<Record<ServerList, ListRead>> = {};

function stopRead(list: ServerList, reason: string): void {
  const read = reads[list];
  if (!read) return;
  delete reads[list];
  read.stop.abort(new DOMException(reason, "AbortError"));
}

// A read whose view is no longer shown is stopped as soon as the view changes.
let watchingViews = false;
function watchViews(): void {
  if (watchingViews) return;
  watchingViews = true;
  useProjectTabStore.subscribe((tabs) => {
    const view = listViewOf(tabs);
    for (const list of SERVER_LISTS) if (reads[list] && reads[list].view !== view) stopRead(list, "The view of the list changed");
  });
}

// The loads of a page go with the page: `signal` aborts when nobody waits for them any longer.
export interface LoadOptions {
  signal?: AbortSignal;
}

// Waits for `read` until it ends or `signal` aborts (answered as null); once nobody waits, the
// read stops (after the task under way, so that a page that takes over in the same step joins it).
function join(list: ServerList, read: ListRead, signal: AbortSignal | undefined): Promise<string | null> {
  read.waiting += 1;
  if (!signal) return read.done;
  if (signal.aborted) return leave(list, read);
  return new Promise((resolve) => {
    const gone = () => void leave(list, read).then(resolve);
    signal.addEventListener("abort", gone, { once: true });
    read.done.then(resolve).finally(() => signal.removeEventListener("abort", gone));
  });
}

async function leave(list: ServerList, read: ListRead): Promise<null> {
  read.waiting -= 1;
  if (read.waiting === 0) {
    setTimeout(() => {
      if (read.waiting === 0 && reads[list] === read) stopRead(list, "Nobody waits for the list");
    }, 0);
  }
  return null;
}

// Loads one of the server's lists into the studio store for the present view (the active tab, or
// every connected project in the all-projects mode), with its loading flag on until the read
// ends. One read per list runs at a time: a load for the view and connections of the read under
// way joins it, any other stops it first, and a read stops once its view changes or nobody waits
// for it (a stopped read keeps nothing and leaves the list as it was). A failure leaves the list
// empty with its text. Answers the failure's text, or null.
export function loadServerList(list: ServerList, { signal }: LoadOptions = {}): Promise<string | null> {
  watchViews();
  const view = currentView();
  const source = sourceOf(list);
  const under = reads[list];
  if (under && source && under.view === view && under.source === source.key) return join(list, under, signal);
  stopRead(list, "A newer load of the list started");
  if (!source) {
    keepItems(list, []);
    setListState(list, { ...IDLE_LIST, view });
    useStudioStore.getState().setLoading(list, false);
    return Promise.resolve(null);
  }
  const read: ListRead = { view, source: source.key, stop: new AbortController(), done: Promise.resolve(null), waiting: 0 };
  reads[list] = read;
  read.done = runRead(list, read, source);
  return join(list, read, signal);
}

async function runRead(list: ServerList, read: ListRead, source: Source): Promise<string | null> {
  const { view } = read;
  const held = useServerListStore.getState()[list];
  // Another view's items never stand for this one, not even while it loads.
  if (held.view !== view) keepItems(list, []);
  const before: ServerListState = held.view === view ? held : { ...IDLE_LIST, view };
  setListState(list, { view, status: "loading", failure: null, cut: before.cut });
  useStudioStore.getState().setLoading(list, true);
  const current = () => reads[list] === read && currentView() === view;
  try {
    const { items, cut } = await source.read(read.stop.signal);
    if (current()) {
      keepItems(list, items);
      setListState(list, { view, status: "answered", failure: null, cut });
    }
    return null;
  } catch (error) {
    if (read.stop.signal.aborted) {
      // Stopped: the list is what it was before, unless a newer load owns it by now.
      if (useServerListStore.getState()[list].view === view && !reads[list]) setListState(list, before);
      return null;
    }
    const text = errorText(error) || "Unknown error";
    console.error(`Failed to load ${list}:`, text);
    if (!current()) return null;
    keepItems(list, []);
    setListState(list, { view, status: "failed", failure: text, cut: null });
    return text;
  } finally {
    if (reads[list] === read) delete reads[list];
    if (!reads[list]) useStudioStore.getState().setLoading(list, false);
  }
}

// Empties a list (a change of project): a read under way stops.
export function clearServerList(list: ServerList): void {
  stopRead(list, "The list was emptied");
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
