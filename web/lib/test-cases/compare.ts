import type { RunMessage, ToolAssertion, ValidationMode } from "./test-case";

// Whether the tool calls of a run's log meet the expected ones.

// Objects and arrays as JSON, so that structure is compared; primitives as their text, so that a
// number matches the same number written as text; then trimmed and lower-cased.
export function comparableValue(value: unknown): string {
  const text = value === undefined || value === null ? "" : typeof value === "object" ? JSON.stringify(value) : String(value);
  return text.trim().toLowerCase();
}

export function toolCallsMatch(expected: ToolAssertion[], log: RunMessage[], mode: ValidationMode): boolean {
  const made = log.filter((m) => m.role === "assistant").flatMap((m) => m.toolCalls ?? []);
  if (expected.length === 0) return made.length > 0 || log.some((m) => m.role === "assistant" && m.content.trim() !== "");
  for (const assertion of expected) {
    if (!assertion.toolName) continue;
    const call = made.find((c) => c.name === assertion.toolName);
    if (!call) return false;
    if (mode === "tool-name") continue;
    for (const { key, value } of assertion.arguments) {
      if (key && comparableValue(call.arguments?.[key]) !== comparableValue(value)) return false;
    }
  }
  return true;
}
