// The last word on each tab's sign-in, for its card's status line: what the card's own steps
// said, or how the browser's return ended (which may come long after the card said it started).
import { create } from "zustand";
import { hasActiveSession } from "./panels";
import type { OAuthProjectAuth } from "./types";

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

// The status line of a tab as it stands: a saved token's success is no longer said once the server
// refuses that token.
export function useShownSignInStatus(tab: { id: string; signInAsked?: boolean; auth?: OAuthProjectAuth | null } | null | undefined): string {
  const said = useSignInStatus((s) => (tab ? s.byTab[tab.id] : undefined));
  return tab && said && !(said.signedIn && !hasActiveSession(tab)) ? said.text : "";
}
