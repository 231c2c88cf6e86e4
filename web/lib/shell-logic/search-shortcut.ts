import { isMacPlatform } from "./platform";

// The start screen's search shortcut: Ctrl+K, or Cmd+K on a Mac.
export function searchShortcutModifier(platform: string): string {
  return isMacPlatform(platform) ? "⌘" : "Ctrl";
}

export function isSearchShortcut(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): boolean {
  return (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k";
}
