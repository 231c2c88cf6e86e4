// The three ways a desktop return arrives: the backend's "oauth-callback" event, the window
// event of that name dispatched by the backend's script, and the entry it stores for a page that
// was not listening yet.
import { getPendingOAuthCallback, type OAuthCallbackParams } from "@/lib/bridge";
import { watchDeepLinkCallbacks } from "@/lib/bridge/deep-link-callbacks";
import { CALLBACK_TAG } from "./callback";

export const OAUTH_CALLBACK_EVENT = "oauth-callback";

// Hands over the stored callback when it has a code.
export function checkPendingCallback(deliver: (callback: OAuthCallbackParams) => void): void {
  console.log(`${CALLBACK_TAG} Checking for pending callbacks...`);
  const pending = getPendingOAuthCallback();
  if (!pending?.code) return;
  console.log(`${CALLBACK_TAG} Found pending callback:`, { hasCode: true, hasState: Boolean(pending.state), hasError: Boolean(pending.error) });
  deliver({ code: pending.code, state: pending.state, error: pending.error, error_description: pending.error_description });
}

// Listens on all three; the returned function stops listening.
export function watchOAuthCallbacks(deliver: (callback: OAuthCallbackParams) => void): () => void {
  return watchDeepLinkCallbacks<OAuthCallbackParams>({
    event: OAUTH_CALLBACK_EVENT,
    deliver,
    checkPending: () => checkPendingCallback(deliver),
    onNoBackend: () => console.log(`${CALLBACK_TAG} Not in the desktop app, skipping the backend event listener`),
  });
}
