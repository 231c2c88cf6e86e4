import { heldTextBytes } from "@/lib/bounded-log";
import { jsonHeadOf, jsonPreviewOf, type TextPreview } from "@/lib/text-preview";

// What the traffic log keeps of a request's params, or of a reply's result or error: the value
// itself while its JSON text can be shown whole, else the bounded head of that text with the
// size of the whole (a 50 MB result is not held for the page's life).

// The head of a value too large to keep. As JSON (the page's copy and download) it is that preview.
export class PayloadPreview {
  constructor(readonly preview: TextPreview) {}

  toJSON(): TextPreview {
    return this.preview;
  }
}

export interface KeptPayload {
  value: unknown;
  // The text a search looks in: the value's JSON, or the head kept of it.
  text: string | undefined;
  bytes: number;
}

// A slice of a text holds on to the whole text's memory in the engine: the kept head is a copy.
// (JSON text has no unpaired surrogates, and the head splits no pair, so the copy is exact.)
const ownCopy = (text: string) => new TextDecoder().decode(new TextEncoder().encode(text));

function compactJson(value: unknown): string {
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

// The size of the reply a value came in, as the backend wrote it.
export interface ReplySize {
  bytes: number;
  characters: number;
}

// With the size of the reply the value came in, only the head of a large value's JSON is written
// (its cost does not grow with the value) and the reply's size is stated; without it (a request's
// params), the rest of the JSON is counted.
export function keptPayload(value: unknown, reply?: ReplySize): KeptPayload {
  if (value === undefined) return { value, text: undefined, bytes: 0 };
  const head = reply ? jsonHeadOf(value) : jsonPreviewOf(value);
  if (typeof head !== "string" && !head.cut) {
    // Held as the value, which takes about what its JSON text does.
    const text = compactJson(value);
    return { value, text, bytes: heldTextBytes(text) };
  }
  const shown = ownCopy(typeof head === "string" ? head : head.shown);
  const kept: TextPreview = reply
    ? { shown, cut: true, wholeCharacters: reply.characters, wholeBytes: reply.bytes, whole: "reply" }
    : { ...(head as TextPreview), shown };
  return { value: new PayloadPreview(kept), text: kept.shown, bytes: heldTextBytes(kept.shown) };
}
