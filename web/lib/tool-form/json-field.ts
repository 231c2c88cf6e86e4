import { describeJsonSyntaxError, jsonSyntaxError } from "./json-syntax";

// The value of a field that takes a JSON array or object, read from the text the user wrote.

export type JsonKind = "array" | "object";

export type JsonFieldReading =
  | { state: "empty" }
  | { state: "value"; value: unknown }
  | { state: "invalid"; problem: string };

const kindOf = (value: unknown) =>
  value === null ? "null" : Array.isArray(value) ? "an array" : typeof value === "object" ? "an object" : typeof value === "boolean" ? "true or false" : `a ${typeof value}`;

const fits = (kind: JsonKind, value: unknown) =>
  kind === "array" ? Array.isArray(value) : Boolean(value) && typeof value === "object" && !Array.isArray(value);

// Blank text is no value; other text must be JSON of the field's kind.
export function readJsonField(kind: JsonKind, text: string): JsonFieldReading {
  if (text.trim() === "") return { state: "empty" };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    const fault = jsonSyntaxError(text);
    const why = fault ? describeJsonSyntaxError(fault) : error instanceof Error ? error.message : String(error);
    return { state: "invalid", problem: `Not valid JSON: ${why}` };
  }
  if (!fits(kind, value)) return { state: "invalid", problem: `Not a JSON ${kind}: the text is ${kindOf(value)}` };
  return { state: "value", value };
}
