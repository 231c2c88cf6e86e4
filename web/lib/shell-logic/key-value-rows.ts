// Rows of a key/value editor (environment variables, custom headers).
export interface KeyValueRow {
  key: string;
  value: string;
}

// Rows with a non-blank key become entries under the trimmed key, values as typed; a later row
// with the same key wins.
export function rowsToMap(rows: readonly KeyValueRow[], into: Record<string, string> = {}): Record<string, string> {
  const map = { ...into };
  for (const row of rows) {
    const key = row.key.trim();
    if (key) map[key] = row.value;
  }
  return map;
}

// The map, or nothing when it is empty (records leave empty maps out).
export function nonEmpty(map: Record<string, string>): Record<string, string> | undefined {
  return Object.keys(map).length > 0 ? map : undefined;
}
