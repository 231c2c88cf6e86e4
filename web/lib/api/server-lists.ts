import { errorText } from "@/lib/bridge/shell";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores/studio-store";
import { api } from "./studio-api";

type Item = Record<string, unknown>;
export type ServerList = "tools" | "resources" | "prompts";

interface ListSource {
  fromAllProjects: () => Promise<Item[] | undefined>;
  fromActiveProject: () => Promise<Item[] | undefined>;
  keep: (items: Item[]) => void;
}

const SOURCES: Record<ServerList, ListSource> = {
  tools: {
    fromAllProjects: async () => (await api.getToolsFromAllProjects())?.tools,
    fromActiveProject: async () => (await api.getTools())?.tools,
    keep: (items) => useStudioStore.getState().setTools(items),
  },
  resources: {
    fromAllProjects: async () => (await api.getResourcesFromAllProjects())?.resources,
    fromActiveProject: async () => (await api.getResources())?.resources,
    keep: (items) => useStudioStore.getState().setResources(items),
  },
  prompts: {
    fromAllProjects: async () => (await api.getPromptsFromAllProjects())?.prompts,
    fromActiveProject: async () => (await api.getPrompts())?.prompts,
    keep: (items) => useStudioStore.getState().setPrompts(items),
  },
};

// Loads one of the server's lists into the studio store, from every connected project in the
// all-projects mode, with its loading flag on meanwhile; a failure is logged and keeps the list.
// Answers the failure's text, or null once the list was loaded.
export async function loadServerList(list: ServerList): Promise<string | null> {
  const source = SOURCES[list];
  useStudioStore.getState().setLoading(list, true);
  try {
    const items = useProjectTabStore.getState().isAllMode ? await source.fromAllProjects() : await source.fromActiveProject();
    source.keep(items ?? []);
    return null;
  } catch (error) {
    const text = errorText(error) || "Unknown error";
    console.error(`Failed to load ${list}:`, text);
    return text;
  } finally {
    useStudioStore.getState().setLoading(list, false);
  }
}
