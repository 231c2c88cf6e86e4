// Plain settings in the web view's local storage; storage errors never reach the caller.

export function readSetting(key: string): string | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.warn(`Failed to store "${key}":`, error);
  }
}

export function removeSetting(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch (error) {
    console.warn(`Failed to remove "${key}":`, error);
  }
}

// JSON under `key`, or null when missing or unreadable.
export function readJsonSetting(key: string): unknown {
  const text = readSetting(key);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// Like writeSetting, but answers the error text when the write failed (a full storage, say), or null.
export function trySetting(key: string, value: string): string | null {
  try {
    localStorage.setItem(key, value);
    return null;
  } catch (error) {
    const message = (error as { message?: unknown } | null)?.message;
    return typeof message === "string" ? message : String(error);
  }
}

// The storage key part of a project: its name with every character other than a letter, digit, "_"
// or "-" replaced by "_", "default" without a project. Projects named alike share it.
export const projectKeyOf = (project: string | null) => (project || "default").replace(/[^A-Za-z0-9_-]/g, "_");

export const projectStorageKey = (prefix: string, project: string | null) => `${prefix}_${projectKeyOf(project)}`;
