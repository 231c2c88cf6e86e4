import { followDownload, type DownloadOutcome } from "@/lib/bridge";
import { eachInSlices } from "@/lib/frame-steps";
import type { TextInParts } from "@/lib/text-preview/text-parts";

const BLOB_LIFETIME_MS = 60_000;

// Offers a file to the web view as a download (the shell saves it in the downloads folder).
function offerDownload(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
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

// Offers a text to the web view as a downloaded file.
export function saveTextFile(name: string, text: string, type: string): void {
  offerDownload(name, new Blob([text], { type }));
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

async function eachPart(text: TextInParts, use: (part: string) => void, restart: () => void): Promise<void> {
  try {
    await eachInSlices(text.parts(), use);
  } catch (error) {
    if (!text.fallback) throw error;
    restart();
    use(text.fallback());
  }
}

// Saves a long text written part by part, each part turned into bytes in a slice of its own, so
// the page answers while a text of any size is saved.
export async function saveTextInParts(name: string, text: TextInParts, type: string): Promise<void> {
  let blobs: Blob[] = [];
  await eachPart(text, (part) => blobs.push(new Blob([part])), () => void (blobs = []));
  offerDownload(name, new Blob(blobs, { type }));
}

// The whole of a text written part by part, the page answering meanwhile.
export async function textOfParts(text: TextInParts): Promise<string> {
  let parts: string[] = [];
  await eachPart(text, (part) => parts.push(part), () => void (parts = []));
  return parts.join("");
}
