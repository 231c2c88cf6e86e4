import { jsonText } from "./json-text";
import { PREVIEW_CHARACTERS, headOf, previewOf, utf8Length, type TextPreview } from "./text-preview";

// The preview of a value's `jsonText` without writing the whole: one walk writes the text as
// `JSON.stringify(value, null, 2)` would until the preview is full, and from there only counts its
// characters and UTF-8 bytes. A long string is escaped only as far as the preview reaches.

export const INDENT = "  ";

// Characters and UTF-8 bytes of a string as JSON writes it, quotes included: `"`, `\` and the
// short control escapes take two characters, other control characters and lone surrogates six.
function escapedSize(text: string): { characters: number; bytes: number } {
  let characters = 2;
  let bytes = 2;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0x20 && code < 0x80) {
      const escaped = code === 0x22 || code === 0x5c ? 2 : 1;
      characters += escaped;
      bytes += escaped;
    } else if (code < 0x20) {
      const escaped = code === 8 || code === 9 || code === 10 || code === 12 || code === 13 ? 2 : 6;
      characters += escaped;
      bytes += escaped;
    } else if (code < 0x800) {
      characters += 1;
      bytes += 2;
    } else if ((code & 0xf800) !== 0xd800) {
      characters += 1;
      bytes += 3;
    } else if (code <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      characters += 2;
      bytes += 4;
      i++;
    } else {
      characters += 6;
      bytes += 6;
    }
  }
  return { characters, bytes };
}

class BoundedWriter {
  private readonly parts: string[] = [];
  private headLength = 0;
  characters = 0;
  bytes = 0;

  // With `headOnly`, the walk ends (HEAD_FULL is thrown) once the head is full, and a long
  // string's rest is never counted.
  constructor(private readonly limit: number, private readonly headOnly = false) {}

  // One character past the preview is kept, so that `headOf` can tell where a pair is cut.
  get room(): number {
    return this.limit + 1 - this.headLength;
  }

  // A head-only walk that ends before the head is full kept the whole text: it is counted then
  // (`counted`), not piece by piece.
  write(piece: string): void {
    if (!this.headOnly) {
      this.characters += piece.length;
      this.bytes += utf8Length(piece);
    }
    this.keep(piece);
  }

  writeString(text: string): void {
    if (this.headOnly) {
      if (text.length + 2 > this.room) {
        this.keepStringHead(text);
        throw HEAD_FULL;
      }
      return this.keepStringHead(text);
    }
    const size = escapedSize(text);
    this.characters += size.characters;
    this.bytes += size.bytes;
    this.keepStringHead(text);
  }

  // The whole text a head-only walk kept, with its size counted.
  counted(): string {
    const whole = this.parts.join("");
    this.characters = whole.length;
    this.bytes = utf8Length(whole);
    return whole;
  }

  private keepStringHead(text: string): void {
    if (this.room <= 0) return;
    // The first `room` characters escape to at least `room` characters; a pair is not split.
    let end = Math.min(text.length, this.room);
    if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end++;
    const escaped = JSON.stringify(text.slice(0, end));
    this.keep(end === text.length ? escaped : escaped.slice(0, -1));
  }

  head(): string {
    return headOf(this.parts.join(""), this.limit);
  }

  private keep(piece: string): void {
    if (this.room <= 0) return;
    const kept = piece.length > this.room ? piece.slice(0, this.room) : piece;
    this.parts.push(kept);
    this.headLength += kept.length;
    if (this.headOnly && this.room <= 0) throw HEAD_FULL;
  }
}

const HEAD_FULL = Symbol("the head is full");

// The value JSON writes for `holder[key]`: its `toJSON`, boxed primitives unwrapped.
export function jsonValue(holder: unknown, key: string, value: unknown): unknown {
  if (value !== null && typeof value === "object" && typeof (value as { toJSON?: unknown }).toJSON === "function") {
    value = (value as { toJSON: (key: string) => unknown }).toJSON(key);
  }
  if (value instanceof Number) return Number(value);
  if (value instanceof String) return String(value);
  if (value instanceof Boolean) return value.valueOf();
  return value;
}

export const written = (value: unknown) => value !== undefined && typeof value !== "function" && typeof value !== "symbol";

function walk(out: BoundedWriter, value: unknown, indent: string, open: Set<object>): void {
  if (typeof value === "string") return out.writeString(value);
  if (value === null || typeof value !== "object") return out.write(JSON.stringify(value));
  if (open.has(value)) throw new TypeError("A cyclic value has no JSON form");
  open.add(value);
  const inner = indent + INDENT;
  const array = Array.isArray(value);
  let members = 0;
  const member = () => out.write(`${members++ === 0 ? "\n" : ",\n"}${inner}`);
  out.write(array ? "[" : "{");
  if (array) {
    for (let i = 0; i < value.length; i++) {
      const item = jsonValue(value, String(i), value[i]);
      member();
      if (written(item)) walk(out, item, inner, open);
      else out.write("null");
    }
  } else {
    for (const key of Object.keys(value)) {
      const item = jsonValue(value, key, (value as Record<string, unknown>)[key]);
      if (!written(item)) continue;
      member();
      out.writeString(key);
      out.write(": ");
      walk(out, item, inner, open);
    }
  }
  out.write(members > 0 ? `\n${indent}${array ? "]" : "}"}` : array ? "]" : "}");
  open.delete(value);
}

// The preview `previewOf(jsonText(value))` gives, at the cost of its head and one walk.
export function jsonPreviewOf(value: unknown, limit = PREVIEW_CHARACTERS): TextPreview {
  const top = jsonValue({ "": value }, "", value);
  if (!written(top)) return previewOf(jsonText(value), limit);
  const out = new BoundedWriter(limit);
  try {
    walk(out, top, "", new Set());
  } catch {
    return previewOf(jsonText(value), limit);
  }
  const shown = out.head();
  return { shown, cut: shown.length < out.characters, wholeCharacters: out.characters, wholeBytes: out.bytes };
}

// The head of a value's `jsonText` at the cost of the head alone, however large the value: its
// preview when the whole fits, else just the head (the whole size is then to be had elsewhere).
export function jsonHeadOf(value: unknown, limit = PREVIEW_CHARACTERS): TextPreview | string {
  const top = jsonValue({ "": value }, "", value);
  if (!written(top)) return previewOf(jsonText(value), limit);
  const out = new BoundedWriter(limit, true);
  try {
    walk(out, top, "", new Set());
  } catch (stop) {
    if (stop === HEAD_FULL) return out.head();
    return previewOf(jsonText(value), limit);
  }
  const shown = out.counted();
  return { shown, cut: false, wholeCharacters: out.characters, wholeBytes: out.bytes };
}
