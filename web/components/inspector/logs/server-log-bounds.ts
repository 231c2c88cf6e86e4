import { appendBounded, heldTextBytes as textBytes, type BoundedLog, type LogLimits } from "@/lib/bounded-log";
import type { ServerLogEntry } from "./log-view";

// The server lines the logs page holds: the newest, at most a number of rows and of bytes; the
// lines it let go, and those the backend no longer had when the page asked, are counted.

export type ServerLogLimits = LogLimits;

export const SERVER_LOG_LIMITS: ServerLogLimits = { rows: 10_000, bytes: 16 * 1024 * 1024 };

export interface HeldServerLog extends BoundedLog<ServerLogEntry> {
  // Lines written while the page held its cursor that the backend had dropped before the poll.
  missed: number;
}

export const EMPTY_SERVER_LOG: HeldServerLog = { entries: [], bytes: 0, start: 0, missed: 0 };

// Lines the page no longer shows, or never got.
export const droppedLines = (held: HeldServerLog) => held.start + held.missed;

// The record around the texts is counted too.
const ENTRY_OVERHEAD_BYTES = 64;

export function entryBytes(entry: ServerLogEntry): number {
  return ENTRY_OVERHEAD_BYTES + textBytes(entry.timestamp) + textBytes(entry.level) + textBytes(entry.message)
    + textBytes(entry.project_path) + textBytes(entry.project_name) + textBytes(entry.connection_id) + textBytes(entry.server_name);
}

// The held lines with `arrived` after them and `missed` more lines counted as never received.
export function appendLines(held: HeldServerLog, arrived: ServerLogEntry[], missed: number, limits: ServerLogLimits = SERVER_LOG_LIMITS): HeldServerLog {
  return { ...appendBounded(held, arrived, entryBytes, limits), missed: held.missed + missed };
}
