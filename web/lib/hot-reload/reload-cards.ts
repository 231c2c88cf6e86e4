import { create } from "zustand";

// The reload cards: one per project at most, in order of arrival.

export type ReloadStatus = "pending" | "reloading" | "success" | "error";

export interface ReloadCard {
  // The project path, "-" and the event's timestamp (whole seconds, so it may repeat).
  id: string;
  // Unique for the page's life; what updates and removals go by.
  serial: number;
  projectPath: string;
  projectName: string;
  changedFiles: string[];
  timestamp: number;
  status: ReloadStatus;
  error?: string;
}

interface ReloadCardStore {
  cards: ReloadCard[];
  // Replaces any card of the same project.
  show: (card: Omit<ReloadCard, "serial">) => number;
  update: (serial: number, change: Partial<Pick<ReloadCard, "status" | "error">>) => void;
  remove: (serial: number) => void;
}

let serials = 0;

export const useReloadCards = create<ReloadCardStore>((set, get) => ({
  cards: [],
  show: (card) => {
    const serial = ++serials;
    set({ cards: [...get().cards.filter((c) => c.projectPath !== card.projectPath), { ...card, serial }] });
    return serial;
  },
  update: (serial, change) => set({ cards: get().cards.map((c) => (c.serial === serial ? { ...c, ...change } : c)) }),
  remove: (serial) => set({ cards: get().cards.filter((c) => c.serial !== serial) }),
}));
