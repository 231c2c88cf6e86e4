// Connection keys of the api's table: a project folder, "stdio://" or "http://" followed by a
// server name, or a caller's key. Keys are kept verbatim; only their display names are derived.

export const STDIO_KEY_PREFIX = "stdio://";
export const HTTP_KEY_PREFIX = "http://";

// The text after the last "/" or "\" (Windows folders use the latter); the whole text without either.
export function lastPathSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}

// The project name shown for a key; "Unknown" when the key ends in a separator.
export function projectNameOfKey(key: string): string {
  return lastPathSegment(key) || "Unknown";
}

// Scheme, host and port of a server address, without a trailing "/"; null when it does not parse.
export function httpBaseUrl(url: string): string | null {
  try {
    const parsed = new URL(url);
    parsed.pathname = "";
    parsed.search = "";
    parsed.hash = "";
    const text = parsed.toString();
    return text.endsWith("/") ? text.slice(0, -1) : text;
  } catch {
    return null;
  }
}
