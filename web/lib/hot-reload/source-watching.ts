import { errorText, invoke, isDesktopShell, listen } from "@/lib/bridge/shell";

// The interface's side of the backend's project watcher: starts and stops watching, hears
// "mcp-file-changed", debounces it per project and hands each settled change to the one callback
// registered for that project.

export interface FileChangePayload {
  projectPath: string;
  changedFiles: string[];
  timestamp: number;
}

export type FilesChangedCallback = (payload: FileChangePayload) => void;

export const FILE_CHANGED_EVENT = "mcp-file-changed";
export const CHANGE_DEBOUNCE_MS = 100;
const TAG = "[HotReload]";

let unlisten: (() => void) | null = null;
// Bumped by every init and cleanup, so a listener that arrives after a newer one is dropped.
let generation = 0;
const callbacks = new Map<string, FilesChangedCallback>();
const timers = new Map<string, ReturnType<typeof setTimeout>>();

function cancelTimer(projectPath: string): void {
  const timer = timers.get(projectPath);
  if (timer === undefined) return;
  clearTimeout(timer);
  timers.delete(projectPath);
}

export async function startWatching(projectPath: string): Promise<boolean> {
  if (!isDesktopShell()) {
    console.log(TAG, "Not in the desktop app, file watching skipped for:", projectPath);
    return false;
  }
  try {
    await invoke("start_file_watcher", { projectPath });
    console.log(`${TAG} Started watching:`, projectPath);
    return true;
  } catch (error) {
    console.error(`${TAG} Failed to start watching:`, errorText(error));
    return false;
  }
}

export async function stopWatching(projectPath: string): Promise<boolean> {
  if (!isDesktopShell()) return false;
  cancelTimer(projectPath);
  try {
    await invoke("stop_file_watcher", { projectPath });
    console.log(`${TAG} Stopped watching:`, projectPath);
    return true;
  } catch (error) {
    console.error(`${TAG} Failed to stop watching:`, errorText(error));
    return false;
  }
}

// Sets the project's one callback; the returned action removes it again.
export function onProjectFilesChanged(projectPath: string, callback: FilesChangedCallback): () => void {
  callbacks.set(projectPath, callback);
  return () => {
    if (callbacks.get(projectPath) === callback) callbacks.delete(projectPath);
  };
}

function onChange(payload: FileChangePayload): void {
  console.log(`${TAG} File change detected:`, {
    projectPath: payload.projectPath,
    changedFiles: payload.changedFiles,
    timestamp: payload.timestamp,
  });
  const { projectPath } = payload;
  cancelTimer(projectPath);
  timers.set(projectPath, setTimeout(() => {
    timers.delete(projectPath);
    callbacks.get(projectPath)?.(payload);
  }, CHANGE_DEBOUNCE_MS));
}

function dropListener(): void {
  unlisten?.();
  unlisten = null;
}

export async function initHotReloadListener(): Promise<void> {
  if (!isDesktopShell()) {
    console.log(TAG, "Not in the desktop app, hot reload disabled");
    return;
  }
  dropListener();
  const mine = ++generation;
  try {
    const stop = await listen<FileChangePayload>(FILE_CHANGED_EVENT, onChange);
    if (mine !== generation) {
      stop();
      return;
    }
    unlisten = stop;
    console.log(`${TAG} Event listener initialized`);
  } catch (error) {
    console.error(`${TAG} Failed to initialize event listener:`, errorText(error));
  }
}

export function cleanupHotReload(): void {
  generation += 1;
  dropListener();
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
  callbacks.clear();
  console.log(`${TAG} Cleaned up`);
}
