import { lastPathSegment } from "@/lib/api/connection-keys";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore, useStudioStore } from "@/lib/stores";
import type { ChatDependencies } from "./chat-context";
import { useChatTabStore } from "./chat-tabs";
import { useChatScreenStore } from "./screen-store";

// The tools and prompts offered in the active conversation: its project's, every connected
// project's, or the active connection's.

export const PROJECT_SWITCH_RELOAD_MS = 500;

type Item = Record<string, unknown>;
type Lists = { tools: () => Promise<Item[]>; prompts: () => Promise<Item[]> };

function listsFor(deps: ChatDependencies, signal?: AbortSignal): Lists {
  const tab = useChatTabStore.getState().getActiveTab();
  const path = tab?.projectPath ?? null;
  if (path) {
    deps.api.setActiveProject(path);
    const projectTab = useProjectTabStore.getState().getTabByProjectPath(path);
    const owner = {
      projectPath: path,
      projectName: projectTab?.project.name || lastPathSegment(path),
      ...(projectTab?.project.widgetsPort ? { widgetsPort: projectTab.project.widgetsPort } : {}),
    };
    return {
      tools: async () => (await deps.api.getTools({ signal })).tools.map((tool) => ({ ...tool, ...owner })),
      prompts: async () => (await deps.api.getPrompts({ signal })).prompts,
    };
  }
  const mode = tab && deps.api.getConnectedProjects().length > 0 ? { mode: "all", signal } : { signal };
  return {
    tools: async () => (await deps.api.getTools(mode)).tools,
    prompts: async () => (await deps.api.getPrompts(mode)).prompts,
  };
}

// A failed list is logged and the previous one stays; a load stopped by `signal` keeps nothing.
export async function loadConversationItems(deps: ChatDependencies, signal?: AbortSignal): Promise<void> {
  const lists = listsFor(deps, signal);
  try {
    useStudioStore.getState().setTools(await lists.tools());
  } catch (error) {
    if (signal?.aborted) return;
    console.error("Failed to load tools:", error);
  }
  try {
    useChatScreenStore.getState().setPrompts(await lists.prompts());
  } catch (error) {
    if (signal?.aborted) return;
    console.error("Failed to load prompts:", error);
  }
}

// Loads the lists now, whenever the active conversation, its project or the all-projects mode
// changes, and shortly after each project switch. Returns the way to stop.
export function watchConversationItems(deps: ChatDependencies): () => void {
  // Each load stops the one before it, and the stop ends the last.
  let loads = new AbortController();
  const reload = () => {
    loads.abort();
    loads = new AbortController();
    void loadConversationItems(deps, loads.signal);
  };
  const conversationKey = () => {
    const tab = useChatTabStore.getState().getActiveTab();
    return `${tab?.id ?? ""}\n${tab?.projectPath ?? ""}\n${useProjectTabStore.getState().isAllMode}`;
  };
  let key = conversationKey();
  const onChange = () => {
    const next = conversationKey();
    if (next === key) return;
    key = next;
    reload();
  };
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const onSwitched = () => {
    const timer = setTimeout(() => (timers.delete(timer), reload()), PROJECT_SWITCH_RELOAD_MS);
    timers.add(timer);
  };
  const stopTabs = useChatTabStore.subscribe(onChange);
  const stopProjects = useProjectTabStore.subscribe(onChange);
  window.addEventListener(PROJECT_SWITCHED_EVENT, onSwitched);
  reload();
  return () => {
    stopTabs();
    stopProjects();
    window.removeEventListener(PROJECT_SWITCHED_EVENT, onSwitched);
    timers.forEach(clearTimeout);
    loads.abort();
  };
}
