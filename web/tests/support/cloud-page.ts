import { afterAll, afterEach, beforeAll, beforeEach, vi } from "vitest";
import { startStandIns } from "../../../tests/fixtures/cloud/index.mjs";
import { installShell, quietConsole, type Answers } from "./fake-shell";
import { credentialStore } from "./store-support";

export type StandIns = Awaited<ReturnType<typeof startStandIns>>;

// A fresh page pointed at the cloud and gateway stand-ins: settings written before the store
// hydrates, the shell stand-in with a credential store that keeps what it is given.
export async function cloudPage(standIns: StandIns, options: { stored?: Record<string, string>; secrets?: Record<string, string>; answers?: Answers } = {}) {
  localStorage.setItem("tinselgate_api_url", standIns.cloud.apiUrl);
  localStorage.setItem("tinselgate_auth_url", standIns.cloud.authUrl);
  localStorage.setItem("gateway_url", standIns.gateway.url);
  for (const [key, value] of Object.entries(options.stored ?? {})) localStorage.setItem(key, value);
  const kept = { ...(options.secrets ?? {}) };
  const shell = installShell({ ...credentialStore(kept), ...(options.answers ?? {}) });
  vi.resetModules();
  const secrets = await import("@/lib/bridge/secrets");
  await secrets.loadSecrets();
  const { useStudioStore } = await import("@/lib/stores");
  useStudioStore.getState().hydrate();
  return { store: useStudioStore, kept, shell };
}

// Starts the stand-ins once for a test file (handed to `take` when up); each test starts with a quiet
// console, empty local storage and empty request records, and leaves no shell behind.
export function useCloudStandIns(take: (standIns: StandIns) => void): void {
  let standIns: StandIns;
  beforeAll(async () => {
    standIns = await startStandIns();
    take(standIns);
  });
  afterAll(() => standIns.close());
  beforeEach(() => {
    quietConsole();
    localStorage.clear();
    standIns.cloud.clearRequests();
    standIns.gateway.clearRequests();
  });
  afterEach(() => {
    delete window.__MARROWDESK__;
  });
}
