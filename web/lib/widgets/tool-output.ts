// Reading a tool's text output as data for a widget.

// A parsed {success, data} envelope gives its data.
export function unwrapSuccessEnvelope(value: unknown): unknown {
  if (value && typeof value === "object" && !Array.isArray(value) && "success" in value && "data" in value) {
    return (value as { data: unknown }).data;
  }
  return value;
}

// The text as JSON (unwrapped), or the text under `key` when it is not JSON.
export function parseToolText(text: string, key: "content" | "message"): unknown {
  try {
    return unwrapSuccessEnvelope(JSON.parse(text));
  } catch {
    return { [key]: text };
  }
}
