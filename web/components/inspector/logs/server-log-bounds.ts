import type { ServerLogEntry } from "./log-view";

// The server lines the logs page holds: the newest, at most a number of rows and of bytes; the
// lines it let go, and those the backend no longer had when the page asked, are counted.

export interface ServerLogLimits {
  rows: number;
  bytes: number;
}

export const SERVER_LOG_LIMITS: ServerLogLimits = { rows: 10_000, bytes: 16 * 1024 * 1024 };

export interface HeldServerLog {
  entries: ServerLogEntry[];
  // What `entries` take, as counted by `entryBytes`.
  bytes: number;
  // Lines let go from the front: `entries[0]` is line number `start` of those the page received.
  start: number;
  // Lines written while the page held its cursor that the backend had dropped before the poll.
  missed: number;
}

export const EMPTY_SERVER_LOG: HeldServerLog = { entries: [], bytes: 0, start: 0, missed: 0 };

// Lines the page no longer shows, or never got.
export const droppedLines = (held: HeldServerLog) => held.start + held.missed;

// Texts are held at two bytes a character at most; the record around them is counted too.
const ENTRY_OVERHEAD_BYTES = 64;
const textBytes = (text: string | undefined) => 2 * (text?.length ?? 0);

export function entryBytes(entry: ServerLogEntry): number {
  return ENTRY_OVERHEAD_BYTES + textBytes(entry.timestamp) + textBytes(entry.level) + textBytes(entry.message)
    + textBytes(entry.project_path) + textBytes(entry.project_name) + textBytes(entry.connection_id) + textBytes(entry.server_name);
}

// The held lines with `arrived` after them and `missed` more lines counted as never received,
// the oldest let go past the limits (the newest line is always kept).
export function appendLines(held: HeldServerLog, arrived: ServerLogEntry[], missed: number, limits: ServerLogLimits = SERVER_LOG_LIMITS): HeldServerLog {
  const all = held.entries.concat(arrived);
  let bytes = held.bytes;
  for (const entry of arrived) bytes += entryBytes(entry);
  let drop = Math.max(0, all.length - limits.rows);
  for (let i = 0; i < drop; i++) bytes -= entryBytes(all[i]);
  while (bytes > limits.bytes && drop < all.length - 1) bytes -= entryBytes(all[drop++]);
  return { entries: drop > 0 ? all.slice(drop) : all, bytes, start: held.start + drop, missed: held.missed + missed };
}
