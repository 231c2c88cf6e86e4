import type { Answers } from "./fake-shell";

// Every value held in local and session storage, as one text to search for secrets.
export function browserStorageText(): string {
  const parts: string[] = [];
  for (const storage of [localStorage, sessionStorage]) {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i)!;
      parts.push(key, storage.getItem(key) ?? "");
    }
  }
  return parts.join("\n");
}

// Answers of a credential store in the fake shell that keeps what it is given in `kept`.
export function credentialStore(kept: Record<string, string>): Answers {
  return {
    "plugin:credentials|get_all": () => ({ ...kept }),
    "plugin:credentials|set": ({ key, value }) => ((kept[key as string] = value as string), null),
    "plugin:credentials|delete": ({ key }) => (delete kept[key as string], null),
    "plugin:credentials|clear": () => (Object.keys(kept).forEach((key) => delete kept[key]), null),
  };
}
