import { isDesktopShell, listen } from "./shell";

// What the desktop shell says of a page download: where it was saved, or why not.

export const DOWNLOAD_FINISHED_EVENT = "download-finished";
export const DOWNLOAD_FAILED_EVENT = "download-failed";
// Past this the download is taken as handed over without word of where it went.
export const DOWNLOAD_WORD_MS = 30_000;

export type DownloadOutcome = { saved: true; path: string } | { saved: false; error: string };

// The shell keeps only a name's last part, and the web view writes ":" as "_".
const savedName = (name: string) => (name.split(/[/\\]/).pop() ?? "").replace(/:/g, "_");

interface DownloadWord {
  suggestedName?: unknown;
  path?: unknown;
  error?: unknown;
}

// Listens for the outcome of the download offered as `name`; start it once this has resolved.
// The outcome is null outside the desktop shell or when no word comes in time.
export async function followDownload(name: string, waitMs = DOWNLOAD_WORD_MS): Promise<{ outcome: Promise<DownloadOutcome | null> }> {
  if (!isDesktopShell()) return { outcome: Promise.resolve(null) };
  let settle: (outcome: DownloadOutcome | null) => void = () => {};
  const outcome = new Promise<DownloadOutcome | null>((resolve) => (settle = resolve));
  const ours = (word: DownloadWord) => typeof word?.suggestedName === "string" && savedName(word.suggestedName) === savedName(name);
  const stops = await Promise.all([
    listen<DownloadWord>(DOWNLOAD_FINISHED_EVENT, (word) => {
      if (ours(word) && typeof word.path === "string") settle({ saved: true, path: word.path });
    }),
    listen<DownloadWord>(DOWNLOAD_FAILED_EVENT, (word) => {
      if (ours(word)) settle({ saved: false, error: typeof word.error === "string" && word.error ? word.error : "The download failed" });
    }),
  ]);
  const timer = setTimeout(() => settle(null), waitMs);
  void outcome.finally(() => {
    clearTimeout(timer);
    for (const stop of stops) stop();
  });
  return { outcome };
}
