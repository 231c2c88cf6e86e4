// JSON for a script element: nothing in it can end the element or break the script's lines.

const UNSAFE_IN_SCRIPT = /[<\u2028\u2029]/g;
const ESCAPES: Record<string, string> = { "<": "\\u003c", "\u2028": "\\u2028", "\u2029": "\\u2029" };

// A value that cannot be written as JSON becomes null.
export function scriptJson(value: unknown): string {
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    text = undefined;
  }
  return (text ?? "null").replace(UNSAFE_IN_SCRIPT, (c) => ESCAPES[c]);
}
