// Waits between status requests of a deployment.
export const POLL_BASE_MS = 2000;
export const POLL_MAX_MS = 10000;
export const POLL_AFTER_FAILURE_MS = 5000;

export function nextPollDelay(retryAfterMs?: number): number {
  const wait = typeof retryAfterMs === "number" && retryAfterMs >= 0 ? retryAfterMs : POLL_BASE_MS * 1.2;
  return Math.min(wait, POLL_MAX_MS);
}
