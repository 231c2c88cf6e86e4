// The last word on each tab's sign-in, for its card's status line: what the card's own steps
// said, or how the browser's return ended (which may come long after the card said it started).
import { create } from "zustand";

interface SignInStatusStore {
  byTab: Record<string, string>;
  setStatus: (tabId: string, text: string) => void;
}

export const useSignInStatus = create<SignInStatusStore>((set) => ({
  byTab: {},
  setStatus: (tabId, text) => set((s) => ({ byTab: { ...s.byTab, [tabId]: text } })),
}));

export const setSignInStatus = (tabId: string, text: string) => useSignInStatus.getState().setStatus(tabId, text);
