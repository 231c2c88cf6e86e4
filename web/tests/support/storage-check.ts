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
