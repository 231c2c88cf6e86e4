import { create } from "zustand";

// The MCP requests the interface sent and the replies it received, in memory for the page's life.

export type TrafficDirection = "request" | "response";

export interface TrafficEntry {
  id: string;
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
}

export const TRAFFIC_LOG_LIMIT = 1000;

export interface TrafficLogStore {
  entries: TrafficEntry[];
  addEntry: (entry: Omit<TrafficEntry, "id">) => void;
  clear: () => void;
}

// Counts every entry since the page loaded; `clear` does not reset it.
let added = 0;

export const useTrafficLogStore = create<TrafficLogStore>((set) => ({
  entries: [],
  addEntry: (entry) => {
    added += 1;
    const withId: TrafficEntry = { ...entry, id: `tl_${Date.now()}_${added}` };
    set((state) => {
      const entries = [...state.entries, withId];
      return { entries: entries.length > TRAFFIC_LOG_LIMIT ? entries.slice(-TRAFFIC_LOG_LIMIT) : entries };
    });
  },
  clear: () => set({ entries: [] }),
}));
