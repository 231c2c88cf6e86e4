import { followDownload, type DownloadOutcome } from "@/lib/bridge";

const BLOB_LIFETIME_MS = 60_000;

// Offers a text to the web view as a downloaded file (the shell saves it in the downloads folder).
export function saveTextFile(name: string, text: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The web view reads the blob after the click returns; it is let go a while later.
  setTimeout(() => URL.revokeObjectURL(url), BLOB_LIFETIME_MS);
}

// Saves a text as `saveTextFile` does and answers where it went, as the shell reports it (null
// when it does not say).
export async function saveTextFileFollowed(name: string, text: string, type: string): Promise<DownloadOutcome | null> {
  const { outcome } = await followDownload(name);
  saveTextFile(name, text, type);
  return outcome;
}

// What the page says of a saved file.
export function savedFileNotice(name: string, outcome: DownloadOutcome | null): string {
  if (outcome === null) return `${name} was handed to the downloads folder`;
  return outcome.saved ? `Saved to ${outcome.path}` : `Could not save ${name}: ${outcome.error}`;
}
