import { create } from "zustand";
import { appendBounded, heldTextBytes, type LogLimits } from "@/lib/bounded-log";
import { searchTextOf } from "@/lib/list-search/search-text";
import { keptPayload, type ReplySize } from "./traffic-payload";

// The MCP requests the interface sent and the replies it received, in memory for the page's life:
// the newest, at most a number of entries and of bytes, with a count of those let go. Each entry
// keeps its params, result or error whole only while small (see traffic-payload), and its
// lower-cased search text, made once.

export type TrafficDirection = "request" | "response";

// An exchange as the client records it.
export interface TrafficRecord {
  connectionId: string;
  projectName: string;
  projectPath?: string;
  transportType: "stdio" | "http";
  requestId: string;
  timestamp: string;
  direction: TrafficDirection;
  method: string;
  params?: unknown;
  result?: unknown;
  error?: unknown;
  durationMs?: number;
  // The size of the reply as the backend wrote it, when the shell says.
  replySize?: ReplySize;
}

// An exchange as the log keeps it: a large params, result or error is a `PayloadPreview`.
export interface TrafficEntry extends TrafficRecord {
  id: string;
  searchText: string;
  // What the entry takes, as the log counts it.
  bytes: number;
}

export const TRAFFIC_LOG_LIMITS: LogLimits = { rows: 1000, bytes: 16 * 1024 * 1024 };

// The record around the texts is counted too.
const ENTRY_OVERHEAD_BYTES = 128;

export function keptEntry(record: TrafficRecord, id: string): TrafficEntry {
  const params = keptPayload(record.params);
  const result = keptPayload(record.result, record.replySize);
  const error = keptPayload(record.error, record.replySize);
  const searchText = searchTextOf([record.method, record.direction, record.projectName, params.text, result.text, error.text]);
  const texts = [id, record.connectionId, record.projectName, record.projectPath, record.requestId, record.timestamp, record.method, searchText];
  const bytes = texts.reduce((sum, text) => sum + heldTextBytes(text), ENTRY_OVERHEAD_BYTES) + params.bytes + result.bytes + error.bytes;
  return { ...record, params: params.value, result: result.value, error: error.value, id, searchText, bytes };
}

export interface TrafficLogStore {
  entries: TrafficEntry[];
  bytes: number;
  // Entries let go since the last clear.
  dropped: number;
  addEntry: (record: TrafficRecord) => void;
  clear: () => void;
}

// Counts every entry since the page loaded; `clear` does not reset it.
let added = 0;

const entryBytes = (entry: TrafficEntry) => entry.bytes;

export const useTrafficLogStore = create<TrafficLogStore>((set) => ({
  entries: [],
  bytes: 0,
  dropped: 0,
  addEntry: (record) => {
    added += 1;
    const entry = keptEntry(record, `tl_${Date.now()}_${added}`);
    set((state) => {
      const log = appendBounded({ entries: state.entries, bytes: state.bytes, start: state.dropped }, [entry], entryBytes, TRAFFIC_LOG_LIMITS);
      return { entries: log.entries, bytes: log.bytes, dropped: log.start };
    });
  },
  clear: () => set({ entries: [], bytes: 0, dropped: 0 }),
}));
