import { openInBrowser } from "@/lib/bridge/open-in-browser";
import { useStudioStore } from "@/lib/stores";

// The browser sign-in the studio itself started: kept for ten minutes, in this page only.

export const STUDIO_SIGN_IN_LIFETIME_MS = 10 * 60 * 1000;
let startedAt: number | null = null;

export function noteStudioSignInStarted(): void {
  startedAt = Date.now();
}

export function studioSignInPending(): boolean {
  if (startedAt === null) return false;
  if (Date.now() - startedAt < STUDIO_SIGN_IN_LIFETIME_MS) return true;
  startedAt = null;
  return false;
}

export function endStudioSignIn(): void {
  startedAt = null;
}

// Opens the console's sign-in page in the system browser and waits for its deep link.
export async function startBrowserSignIn(): Promise<void> {
  noteStudioSignInStarted();
  await openInBrowser(useStudioStore.getState().tinselGateAuthUrl);
}

export function sameOrigin(a: string, b: string): boolean {
  try {
    return new URL(a).origin === new URL(b).origin;
  } catch {
    return false;
  }
}
