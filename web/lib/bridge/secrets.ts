import { errorText, invoke, isDesktopShell } from "./shell";

// The interface's secrets (tokens, API keys, OAuth state, code verifiers, secret values of saved
// servers). One call loads the platform's protected store into memory before the stores hydrate;
// reads are then synchronous and every change is written through. Where there is no store (a
// plain browser, or the shell's store refuses) secrets live in this page's memory only: never in
// local or session storage. Values are never logged.

export const SECRETS_TAG = "[Secrets]";

const secrets = new Map<string, string>();
let persisted = false;
let loading: Promise<void> | null = null;
let loaded = false;
const changedWhileLoading = new Set<string>();
let clearedWhileLoading = false;
// Writes reach the store one at a time, in the order they were made.
let writes: Promise<unknown> = Promise.resolve();

function keepInMemoryOnly(reason: string): void {
  persisted = false;
  console.warn(SECRETS_TAG, `${reason}; secrets are kept in memory for this session only`);
}

async function readStore(): Promise<void> {
  if (!isDesktopShell()) {
    keepInMemoryOnly("Not running in the desktop shell");
    return;
  }
  let stored: Record<string, unknown>;
  try {
    stored = await invoke<Record<string, unknown>>("plugin:credentials|get_all");
  } catch (error) {
    keepInMemoryOnly(`The protected credential store refused: ${errorText(error)}`);
    return;
  }
  persisted = true;
  if (clearedWhileLoading || !stored || typeof stored !== "object") return;
  for (const [key, value] of Object.entries(stored)) {
    if (typeof value === "string" && !changedWhileLoading.has(key)) secrets.set(key, value);
  }
}

async function load(): Promise<void> {
  try {
    await readStore();
  } finally {
    loaded = true;
    changedWhileLoading.clear();
    clearedWhileLoading = false;
  }
}

// Loads the secrets once; later calls share the first load. Never rejects.
export function loadSecrets(): Promise<void> {
  if (!loading) {
    loading = load();
    writes = writes.then(() => loading);
  }
  return loading;
}

// The secret under `key`, or null. Synchronous: the cache was filled before the stores hydrated.
export function getSecret(key: string): string | null {
  return secrets.get(key) ?? null;
}

// A change made before the load has finished wins over what the store held; a change made before
// any load starts it, so that the write reaches the store after it.
function noteChange(key: string | null): void {
  void loadSecrets();
  if (loaded) return;
  if (key === null) clearedWhileLoading = true;
  else changedWhileLoading.add(key);
}

// Runs a write after the earlier ones and the load; rejects with the store's error text.
function writeThrough(what: string, command: string, args: Record<string, unknown>): Promise<void> {
  const write = writes.then(async () => {
    if (!persisted) return;
    try {
      await invoke(command, args);
    } catch (error) {
      const text = errorText(error);
      console.error(SECRETS_TAG, `Failed to ${what} in the protected credential store; the change holds for this session only: ${text}`);
      throw new Error(text);
    }
  });
  writes = write.catch(() => {});
  return write;
}

export function setSecret(key: string, value: string): Promise<void> {
  secrets.set(key, value);
  noteChange(key);
  return writeThrough(`store the secret "${key}"`, "plugin:credentials|set", { key, value });
}

export function deleteSecret(key: string): Promise<void> {
  secrets.delete(key);
  noteChange(key);
  return writeThrough(`delete the secret "${key}"`, "plugin:credentials|delete", { key });
}

export function clearSecrets(): Promise<void> {
  secrets.clear();
  noteChange(null);
  return writeThrough("clear the secrets", "plugin:credentials|clear", {});
}
