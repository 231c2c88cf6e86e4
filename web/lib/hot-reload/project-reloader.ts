import { api } from "@/lib/api/studio-api";
import { errorText } from "@/lib/bridge/shell";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores/studio-store";
import { useReloadCards } from "./reload-cards";
import type { FileChangePayload } from "./source-watching";

// Reloads a connected framework project when its sources change: disconnect, connect again, and
// show the progress on the project's card. Reloads of one project never overlap: a change that
// arrives while one runs is remembered (the latest only) and reloaded once after it.

export const RELOAD_DELAY_MS = 500;
export const SUCCESS_CARD_MS = 3000;
const TAG = "[HotReload]";

interface ProjectReloads {
  timer?: ReturnType<typeof setTimeout>;
  running: boolean;
  // The card of the change waiting for the running reload to end.
  followUp: number | null;
}

const projects = new Map<string, ProjectReloads>();

function reloadsOf(projectPath: string): ProjectReloads {
  let state = projects.get(projectPath);
  if (!state) {
    state = { running: false, followUp: null };
    projects.set(projectPath, state);
  }
  return state;
}

// Runs the card's reload after the delay (at once for null), or after the running one.
function schedule(projectPath: string, card: number, delay: number | null): void {
  const state = reloadsOf(projectPath);
  if (state.timer !== undefined) clearTimeout(state.timer);
  state.timer = undefined;
  if (state.running) {
    state.followUp = card;
    return;
  }
  if (delay === null) void reload(projectPath, card);
  else state.timer = setTimeout(() => void reload(projectPath, card), delay);
}

async function reload(projectPath: string, card: number): Promise<void> {
  const state = reloadsOf(projectPath);
  state.timer = undefined;
  const tabs = useProjectTabStore.getState();
  const tab = tabs.getTabByProjectPath(projectPath);
  if (!tab) return;
  const cards = useReloadCards.getState();
  state.running = true;
  cards.update(card, { status: "reloading" });
  tabs.updateTabConnection(tab.id, { isConnecting: true, connectionError: null });
  try {
    console.log(`${TAG} Disconnecting from`, projectPath);
    await api.disconnectProject(projectPath);
    console.log(`${TAG} Reconnecting to`, projectPath);
    await api.connectToProject(projectPath, "npx", ["tsx", "src/index.ts"]);
    tabs.updateTabConnection(tab.id, { isConnected: true, isConnecting: false });
    // The widget server may have come back on another port.
    const port = api.getWidgetsPort(projectPath);
    const current = useProjectTabStore.getState().tabs.find((t) => t.id === tab.id);
    if (current && port !== null && port !== current.project.widgetsPort) {
      tabs.updateTabProject(tab.id, { ...current.project, widgetsPort: port });
    }
    useStudioStore.getState().setConnection({ connected: true, status: "connected" });
    cards.update(card, { status: "success" });
    window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT));
    setTimeout(() => useReloadCards.getState().remove(card), SUCCESS_CARD_MS);
  } catch (error) {
    const text = (error instanceof Error ? error.message : errorText(error)) || "Reload failed";
    console.error(`${TAG} Reload failed:`, text);
    tabs.updateTabConnection(tab.id, { isConnected: false, isConnecting: false, connectionError: text });
    useStudioStore.getState().setConnection({ connected: false, status: "disconnected" });
    cards.update(card, { status: "error", error: text });
  } finally {
    state.running = false;
    const next = state.followUp;
    state.followUp = null;
    if (next !== null) schedule(projectPath, next, RELOAD_DELAY_MS);
  }
}

// The callback registered for every connected tab.
export function onFilesChanged(payload: FileChangePayload): void {
  const tab = useProjectTabStore.getState().getTabByProjectPath(payload.projectPath);
  if (!tab) {
    console.log(`${TAG} No tab found for project:`, payload.projectPath);
    return;
  }
  if (!tab.isConnected) {
    console.log(`${TAG} Project not connected, skipping reload`);
    return;
  }
  const card = useReloadCards.getState().show({
    id: `${payload.projectPath}-${payload.timestamp}`,
    projectPath: payload.projectPath,
    projectName: tab.project.name,
    changedFiles: payload.changedFiles ?? [],
    timestamp: payload.timestamp,
    status: "pending",
  });
  schedule(payload.projectPath, card, RELOAD_DELAY_MS);
}

// "Retry" on an error card: the reload again, at once, while the project still has a tab.
export function retryReload(card: number): void {
  const shown = useReloadCards.getState().cards.find((c) => c.serial === card);
  if (!shown || !useProjectTabStore.getState().getTabByProjectPath(shown.projectPath)) return;
  schedule(shown.projectPath, card, null);
}

// Forgets waiting reloads (the handler's unmount).
export function cancelPendingReloads(): void {
  for (const state of projects.values()) {
    if (state.timer !== undefined) clearTimeout(state.timer);
    state.timer = undefined;
    state.followUp = null;
  }
}
