import { BRIDGE_TAG, errorText } from "./shell";

export const PENDING_OAUTH_CALLBACK_KEY = "pending_oauth_callback";
export const PENDING_OAUTH_CALLBACK_MAX_AGE_MS = 5 * 60 * 1000;

export interface OAuthCallbackParams {
  code: string | null;
  state: string | null;
  error: string | null;
  error_description: string | null;
}

export interface PendingOAuthCallback extends OAuthCallbackParams {
  timestamp: number;
}

// Keeps an OAuth callback for the callback handler; its values are never logged.
export function storeOAuthCallback(params: OAuthCallbackParams): void {
  try {
    const entry: PendingOAuthCallback = { ...params, timestamp: Date.now() };
    window.localStorage.setItem(PENDING_OAUTH_CALLBACK_KEY, JSON.stringify(entry));
    console.log(BRIDGE_TAG, "OAuth callback stored");
  } catch (error) {
    console.error(BRIDGE_TAG, "Failed to store OAuth callback:", errorText(error));
  }
}

// Removes the stored copy of a callback that arrived another way: the entry holds the code, and
// one link is handled once.
export function dropPendingOAuthCallback(params: OAuthCallbackParams): void {
  try {
    const text = window.localStorage.getItem(PENDING_OAUTH_CALLBACK_KEY);
    if (text === null) return;
    const entry = JSON.parse(text) as PendingOAuthCallback | null;
    const same = (["code", "state", "error", "error_description"] as const).every((name) => (entry?.[name] ?? null) === (params[name] ?? null));
    if (same) window.localStorage.removeItem(PENDING_OAUTH_CALLBACK_KEY);
  } catch {
    // an unreadable entry is dropped by the pending check
  }
}

// The pending callback, handed out once and only while it is at most five minutes old.
export function getPendingOAuthCallback(): PendingOAuthCallback | null {
  try {
    const text = window.localStorage.getItem(PENDING_OAUTH_CALLBACK_KEY);
    if (text === null) return null;
    window.localStorage.removeItem(PENDING_OAUTH_CALLBACK_KEY);
    const entry = JSON.parse(text) as PendingOAuthCallback;
    const age = Date.now() - entry.timestamp;
    if (!Number.isFinite(age) || age > PENDING_OAUTH_CALLBACK_MAX_AGE_MS) {
      console.log(BRIDGE_TAG, "Pending OAuth callback expired");
      return null;
    }
    console.log(BRIDGE_TAG, "OAuth callback retrieved");
    return entry;
  } catch (error) {
    console.error(BRIDGE_TAG, "Failed to read pending OAuth callback:", errorText(error));
    return null;
  }
}
