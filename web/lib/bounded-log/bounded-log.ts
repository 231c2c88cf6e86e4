// A log that holds its newest entries, at most a number of rows and of bytes, and counts the
// entries it let go from the front.

export interface LogLimits {
  rows: number;
  bytes: number;
}

export interface BoundedLog<T> {
  entries: T[];
  // What `entries` take, as counted by the log's `sizeOf`.
  bytes: number;
  // Entries let go from the front: `entries[0]` is entry number `start` of those appended.
  start: number;
}

// What a text takes as held: two bytes a character at most.
export const heldTextBytes = (text: string | undefined) => 2 * (text?.length ?? 0);

export const emptyLog = <T>(): BoundedLog<T> => ({ entries: [], bytes: 0, start: 0 });

// The log with `arrived` after its entries, the oldest let go past the limits (the newest entry
// is always kept).
export function appendBounded<T>(log: BoundedLog<T>, arrived: readonly T[], sizeOf: (entry: T) => number, limits: LogLimits): BoundedLog<T> {
  const all = log.entries.concat(arrived);
  let bytes = log.bytes;
  for (const entry of arrived) bytes += sizeOf(entry);
  let drop = Math.max(0, all.length - limits.rows);
  for (let i = 0; i < drop; i++) bytes -= sizeOf(all[i]);
  while (bytes > limits.bytes && drop < all.length - 1) bytes -= sizeOf(all[drop++]);
  return { entries: drop > 0 ? all.slice(drop) : all, bytes, start: log.start + drop };
}
