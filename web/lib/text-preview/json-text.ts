// A value as JSON with a two-space indent; its plain text form when it cannot be written as JSON.
export function jsonText(value: unknown): string {
  try {
    const text = JSON.stringify(value, null, 2);
    if (text !== undefined) return text;
  } catch {
    // cycles and big integers fall through
  }
  return String(value);
}
