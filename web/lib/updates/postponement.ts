import type { UpdateInfo } from "./types";

export const POSTPONE_KEY = "marrowdesk_update_postponed";
export const POSTPONE_MS = 24 * 60 * 60 * 1000;

// True while a postponement younger than 24 hours exists; an older one is removed.
export function isUpdatePostponed(now: number = Date.now()): boolean {
  try {
    const stored = localStorage.getItem(POSTPONE_KEY);
    if (!stored) return false;
    const { timestamp } = JSON.parse(stored) as { timestamp?: unknown };
    if (typeof timestamp !== "number") return false;
    if (now - timestamp > POSTPONE_MS) {
      localStorage.removeItem(POSTPONE_KEY);
      return false;
    }
    return true;
  } catch {
    return false;
  }
}

// Postpones every optional update for 24 hours; the version is kept for information.
export function postponeUpdate(version: string, now: number = Date.now()): void {
  localStorage.setItem(POSTPONE_KEY, JSON.stringify({ timestamp: now, version }));
  console.log("[Updater] Update postponed for 24 hours");
}

// A forced update is always shown; an optional one unless postponed.
export function shouldShowUpdate(info: UpdateInfo, now: number = Date.now()): boolean {
  return info.forceUpdate || !isUpdatePostponed(now);
}
