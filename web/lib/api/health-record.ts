import { headOf } from "@/lib/text-preview";

// The text a server publishes as its health resource, as the page reads it.

// How much of a record's text a page shows when it cannot be read.
export const HEALTH_HEAD_CHARACTERS = 500;

// A record the page cannot read: why, and the head of its text (which is the server's, shown as text).
export class UnreadableHealth {
  readonly head: string;
  readonly characters: number;
  constructor(readonly reason: string, text: string) {
    this.head = headOf(text, HEALTH_HEAD_CHARACTERS);
    this.characters = text.length;
  }
}

const kindOf = (value: unknown) =>
  value === null ? "null" : Array.isArray(value) ? "a list" : typeof value === "string" ? "a text" : typeof value === "object" ? "an object" : `a ${typeof value}`;

// The record of a health text: an object with a list of checks, else why it is none.
export function readHealthText(text: string): unknown {
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch (error) {
    return new UnreadableHealth(`It is not JSON: ${error instanceof Error ? error.message : String(error)}`, text);
  }
  if (record === null || typeof record !== "object" || Array.isArray(record)) {
    return new UnreadableHealth(`It is ${kindOf(record)}, not an object with a list of checks`, text);
  }
  const { checks } = record as { checks?: unknown };
  if (checks === undefined) return new UnreadableHealth("It has no list of checks (\"checks\")", text);
  if (!Array.isArray(checks)) return new UnreadableHealth(`Its checks ("checks") are ${kindOf(checks)}, not a list`, text);
  return record;
}
