// Paths as the interface shows them. Paths come from Windows and POSIX systems alike, so both "/"
// and "\" separate segments; connection keys themselves are never rewritten.
const SEPARATOR = /[\\/]/;

export function pathSegments(path: string): string[] {
  return path.split(SEPARATOR);
}

// "~/" and the last two segments when the path has at least two separators, else the whole path.
export function shortPath(path: string): string {
  const segments = pathSegments(path);
  if (segments.length < 3) return path;
  return `~/${segments.slice(-2).join("/")}`;
}

// The last segment of a path or connection key, or the fallback when it is empty.
export function lastSegment(path: string, fallback = "Unknown"): string {
  const segments = pathSegments(path);
  return segments[segments.length - 1] || fallback;
}
