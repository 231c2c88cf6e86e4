// The last word on each tab's sign-in, for its card's status line: what the card's own steps
// said, or how the browser's return ended (which may come long after the card said it started).
import { create } from "zustand";
import { STARTED_IN_BROWSER } from "./authorization";
import { SIGN_IN_EXPIRED } from "./callback";
import { hasActiveSession } from "./panels";
import { PENDING_AUTHORIZATION_TTL_MS } from "./pending";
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

// A sign-in said to have started in the browser stops being said so once its pending values have
// expired: a return after that is refused.
export function setSignInStatus(tabId: string, text: string, options: Omit<SignInStatus, "text"> = {}): void {
  const status = { text, ...options };
  useSignInStatus.getState().setStatus(tabId, status);
  if (text !== STARTED_IN_BROWSER) return;
  setTimeout(() => {
    if (useSignInStatus.getState().byTab[tabId] === status) useSignInStatus.getState().setStatus(tabId, { text: SIGN_IN_EXPIRED });
  }, PENDING_AUTHORIZATION_TTL_MS);
}

// The status line of a tab as it stands: a saved token's success is no longer said once the server
// refuses that token.
export function useShownSignInStatus(tab: { id: string; signInAsked?: boolean; auth?: OAuthProjectAuth | null } | null | undefined): string {
  const said = useSignInStatus((s) => (tab ? s.byTab[tab.id] : undefined));
  return tab && said && !(said.signedIn && !hasActiveSession(tab)) ? said.text : "";
}
