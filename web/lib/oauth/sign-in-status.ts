// The last word on each tab's sign-in, for its card's status line: what the card's own steps
// said, or how the browser's return ended (which may come long after the card said it started).
import { create } from "zustand";

export interface SignInStatus {
  text: string;
  // A return that saved a token: true only while the server takes that token.
  signedIn?: boolean;
}

interface SignInStatusStore {
  byTab: Record<string, SignInStatus>;
  setStatus: (tabId: string, status: SignInStatus) => void;
}

export const useSignInStatus = create<SignInStatusStore>((set) => ({
  byTab: {},
  setStatus: (tabId, status) => set((s) => ({ byTab: { ...s.byTab, [tabId]: status } })),
}));

export const setSignInStatus = (tabId: string, text: string, options: Omit<SignInStatus, "text"> = {}) =>
  useSignInStatus.getState().setStatus(tabId, { text, ...options });
