// Paths as the interface shows them. Paths come from Windows and POSIX systems alike, so both "/"
// and "\" separate segments; connection keys themselves are never rewritten.
const SEPARATOR = /[\\/]/;

export function pathSegments(path: string): string[] {
  return path.split(SEPARATOR);
}

// A path under the home folder from the home ("~" and the rest), any other path whole; the whole
// path too while the home is not known. A Windows home matches whatever its letters' case.
export function shortPath(path: string, home: string | null): string {
  if (!home) return path;
  const base = home.replace(/[\\/]+$/, "");
  if (base === "") return path;
  const windows = /^[A-Za-z]:/.test(base) || base.includes("\\");
  const head = path.slice(0, base.length);
  if (!(windows ? head.toLowerCase() === base.toLowerCase() : head === base)) return path;
  const rest = path.slice(base.length);
  if (rest === "") return "~";
  if (!SEPARATOR.test(rest[0])) return path;
  const inside = rest.replace(/^[\\/]+/, "");
  return inside === "" ? "~" : `~/${inside}`;
}

// The last segment of a path or connection key, or the fallback when it is empty.
export function lastSegment(path: string, fallback = "Unknown"): string {
  const segments = pathSegments(path);
  return segments[segments.length - 1] || fallback;
}
