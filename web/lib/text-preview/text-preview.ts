import { formatBytes } from "@/lib/updates/format-bytes";

// A bounded head of a long text: what a page shows of a server's text, with the whole size to state.

// 256 Ki characters: enough to read a result, little enough for the page to lay out at once.
export const PREVIEW_CHARACTERS = 256 * 1024;

export interface TextPreview {
  shown: string;
  cut: boolean;
  wholeCharacters: number;
  wholeBytes: number;
  // "reply" when the whole sizes are those of the reply the text was written from (its JSON as
  // received), not of the text itself.
  whole?: "reply";
}

// The UTF-8 size of a text, counted without encoding it (an unpaired surrogate counts as the
// three bytes of its replacement character, as the encoder writes it).
export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes;
}

// The first `limit` characters of the text, one fewer where the cut would split a surrogate pair.
export function headOf(text: string, limit = PREVIEW_CHARACTERS): string {
  if (text.length <= limit) return text;
  return text.slice(0, (text.charCodeAt(limit - 1) & 0xfc00) === 0xd800 ? limit - 1 : limit);
}

// The head of a text of one line, marked with an ellipsis where it was cut: what a name or a card
// shows of a server's text of any length.
export function clippedHead(text: string, limit: number): string {
  const head = headOf(text, limit);
  return head.length < text.length ? `${head} …` : text;
}

export function previewOf(text: string, limit = PREVIEW_CHARACTERS): TextPreview {
  const shown = headOf(text, limit);
  return { shown, cut: shown.length < text.length, wholeCharacters: text.length, wholeBytes: utf8Length(text) };
}

const count = (n: number) => n.toLocaleString("en-US");

// "Showing the first 262,144 of 20,971,619 characters (20 MB)".
// "Showing the first 262,144 characters of a reply of 20,971,702 characters (20 MB)".
export function previewNotice(preview: TextPreview): string {
  const size = `${count(preview.wholeCharacters)} characters (${formatBytes(preview.wholeBytes)})`;
  if (preview.whole === "reply") return `Showing the first ${count(preview.shown.length)} characters of a reply of ${size}`;
  return `Showing the first ${count(preview.shown.length)} of ${size}`;
}
