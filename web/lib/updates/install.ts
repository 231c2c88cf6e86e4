import { invoke, isDesktopShell, listen } from "@/lib/bridge";

// The shell's progress messages on a download's channel.
type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface OfferedUpdate {
  version: string;
}

export type ProgressCallback = (downloaded: number, total: number | null) => void;

// The event that carries a channel's messages (the shell's name for it).
export const progressChannelEvent = (channel: string) => `updater://download/${channel}`;

// Installs the update the shell's updater offers, reporting the download's progress, and
// restarts the program. Fails with the reason; nothing is installed then.
export async function downloadAndInstallUpdate(onProgress: ProgressCallback): Promise<void> {
  if (!isDesktopShell()) throw new Error("Updates are only available in the desktop app");
  let stopListening: (() => void) | null = null;
  try {
    const update = await invoke<OfferedUpdate | null>("plugin:updater|check");
    if (!update) throw new Error("No update available");
    console.log("[Updater] Downloading update:", update.version);
    let downloaded = 0;
    let total: number | null = null;
    const channel = `${Date.now()}_${Math.random().toString(36).slice(2)}`;
    stopListening = await listen<DownloadEvent>(progressChannelEvent(channel), (message) => {
      switch (message.event) {
        case "Started":
          total = message.data.contentLength ?? null;
          console.log("[Updater] Download started, size:", total);
          break;
        case "Progress":
          downloaded += message.data.chunkLength;
          onProgress(downloaded, total);
          break;
        case "Finished":
          console.log("[Updater] Download finished");
          break;
      }
    });
    await invoke("plugin:updater|download_and_install", { channel });
    console.log("[Updater] Update installed, restarting...");
    await invoke("plugin:process|restart");
  } catch (error) {
    console.error("[Updater] Failed to download/install update:", error);
    throw error;
  } finally {
    stopListening?.();
  }
}
