// How the folder browser orders a listing and resolves its quick locations.
export interface ListedEntry {
  name: string;
  is_dir: boolean;
}

// Folders before files, then by name in the user's locale order.
export function sortDirectoryEntries<T extends ListedEntry>(entries: readonly T[]): T[] {
  return [...entries].sort((a, b) => (a.is_dir === b.is_dir ? a.name.localeCompare(b.name) : a.is_dir ? -1 : 1));
}

export interface QuickLocation {
  label: string;
  path: string;
}

export const ADD_SERVER_QUICK_LOCATIONS: readonly QuickLocation[] = [
  { label: "Home", path: "~" },
  { label: "Projects", path: "~/projects" },
  { label: "Work", path: "~/work" },
  { label: "Desktop", path: "~/Desktop" },
  { label: "Documents", path: "~/Documents" },
];

export const WIZARD_QUICK_LOCATIONS: readonly QuickLocation[] = ADD_SERVER_QUICK_LOCATIONS.filter((location) => location.label !== "Work");

// The first "~" stands for the home folder.
export function expandHome(location: string, home: string): string {
  return location.replace("~", home);
}

export const BROWSE_FAILED_TEXT = "Failed to browse directory";

export function browseErrorText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : BROWSE_FAILED_TEXT;
}
