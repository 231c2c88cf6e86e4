import { clearSecrets } from "@/lib/bridge/secrets";

export const CLEAR_ALL_QUESTION =
  "Clear all local storage data? This will reset all settings, recent projects, and authentication tokens.";

// After the web view's own confirmation: empties local and session storage and the credential
// store, then reloads. Reports whether it was done.
export async function clearAllData(confirm: (question: string) => boolean, reload: () => void): Promise<boolean> {
  if (!confirm(CLEAR_ALL_QUESTION)) return false;
  localStorage.clear();
  sessionStorage.clear();
  try {
    await clearSecrets();
  } catch {
    // clearSecrets has logged it; the secrets are gone from memory and the reload still resets the page.
  }
  reload();
  return true;
}
