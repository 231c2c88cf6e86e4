import { INDENT, jsonValue, written } from "./json-preview";

// The whole of a long text, in parts of about a mebi-character, so that a page writing it out (a
// copy, a saved file) can answer between two parts: a 20 MB text written in one stretch holds the
// page for a second on a busy machine.

export const PART_CHARACTERS = 1024 * 1024;

// Where a part that starts at `start` ends: after `size` characters, one fewer where that splits a
// pair (one more where the part would hold only half of one).
function partEnd(text: string, start: number, size: number): number {
  const end = Math.min(text.length, start + size);
  if (end === text.length || (text.charCodeAt(end - 1) & 0xfc00) !== 0xd800) return end;
  return end - 1 > start ? end - 1 : end + 1;
}

export function* textParts(text: string, size = PART_CHARACTERS): Generator<string> {
  for (let start = 0; start < text.length;) {
    const end = partEnd(text, start, size);
    yield text.slice(start, end);
    start = end;
  }
}

// The parts of `JSON.stringify(value, null, 2)`; a value it cannot write (a cycle, a big integer)
// throws part of the way, and one it writes as nothing is its plain text form, as `jsonText` has it.
export function* jsonTextParts(value: unknown, size = PART_CHARACTERS): Generator<string> {
  const top = jsonValue({ "": value }, "", value);
  if (!written(top)) {
    yield String(value);
    return;
  }
  let pending: string[] = [];
  let pendingLength = 0;
  const write = (piece: string) => {
    pending.push(piece);
    pendingLength += piece.length;
  };
  function* flush(): Generator<string> {
    if (pendingLength < size) return;
    yield pending.join("");
    pending = [];
    pendingLength = 0;
  }
  function* writeString(text: string): Generator<string> {
    if (text.length <= size) {
      write(JSON.stringify(text));
      return;
    }
    write('"');
    for (const part of textParts(text, size)) {
      write(JSON.stringify(part).slice(1, -1));
      yield* flush();
    }
    write('"');
  }
  function* walk(item: unknown, indent: string, open: Set<object>): Generator<string> {
    if (typeof item === "string") return yield* writeString(item);
    if (item === null || typeof item !== "object") return write(JSON.stringify(item));
    if (open.has(item)) throw new TypeError("A cyclic value has no JSON form");
    open.add(item);
    const inner = indent + INDENT;
    const array = Array.isArray(item);
    let members = 0;
    const member = () => write(`${members++ === 0 ? "\n" : ",\n"}${inner}`);
    write(array ? "[" : "{");
    if (array) {
      for (let i = 0; i < item.length; i++) {
        const child = jsonValue(item, String(i), item[i]);
        member();
        if (written(child)) yield* walk(child, inner, open);
        else write("null");
        yield* flush();
      }
    } else {
      for (const key of Object.keys(item)) {
        const child = jsonValue(item, key, (item as Record<string, unknown>)[key]);
        if (!written(child)) continue;
        member();
        write(`${JSON.stringify(key)}: `);
        yield* walk(child, inner, open);
        yield* flush();
      }
    }
    write(members > 0 ? `\n${indent}${array ? "]" : "}"}` : array ? "]" : "}");
    open.delete(item);
  }
  yield* walk(top, "", new Set());
  if (pendingLength > 0) yield pending.join("");
}

// A text written in parts, and what stands for it when the parts cannot be written.
export interface TextInParts {
  parts: () => Iterable<string>;
  fallback?: () => string;
}

export const textInParts = (text: string): TextInParts => ({ parts: () => textParts(text) });

// `jsonText(value)` in parts.
export const jsonInParts = (value: unknown): TextInParts => ({ parts: () => jsonTextParts(value), fallback: () => String(value) });
