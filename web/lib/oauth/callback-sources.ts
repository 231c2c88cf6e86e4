// The three ways a desktop return arrives: the backend's "oauth-callback" event, the window
// event of that name dispatched by the backend's script, and the entry it stores for a page that
// was not listening yet.
import { getPendingOAuthCallback, isDesktopShell, listen, type OAuthCallbackParams } from "@/lib/bridge";
import { CALLBACK_TAG } from "./callback";

export const OAUTH_CALLBACK_EVENT = "oauth-callback";
const FOCUS_RECHECK_MS = 100;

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
  let stopBackend: (() => void) | null = null;
  let stopped = false;
  if (isDesktopShell()) {
    void listen<OAuthCallbackParams>(OAUTH_CALLBACK_EVENT, (payload) => payload && deliver(payload)).then((stop) => {
      if (stopped) stop();
      else stopBackend = stop;
    });
  } else {
    console.log(`${CALLBACK_TAG} Not in the desktop app, skipping the backend event listener`);
  }
  const onWindowEvent = (event: Event) => {
    const detail = (event as CustomEvent<OAuthCallbackParams | null>).detail;
    if (detail) deliver(detail);
  };
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const onFocus = () => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      checkPendingCallback(deliver);
    }, FOCUS_RECHECK_MS);
    timers.add(timer);
  };
  window.addEventListener(OAUTH_CALLBACK_EVENT, onWindowEvent);
  window.addEventListener("focus", onFocus);
  checkPendingCallback(deliver);
  return () => {
    stopped = true;
    stopBackend?.();
    window.removeEventListener(OAUTH_CALLBACK_EVENT, onWindowEvent);
    window.removeEventListener("focus", onFocus);
    timers.forEach(clearTimeout);
  };
}
