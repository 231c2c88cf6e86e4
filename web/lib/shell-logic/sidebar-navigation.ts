// The sidebar's navigation table and its rules for which entry is highlighted.
export interface NavigationItem {
  label: string;
  path: string;
}

export const APP_GROUP_ITEMS: readonly NavigationItem[] = [
  { label: "Tools", path: "/tools" },
  { label: "Resources", path: "/resources" },
  { label: "Prompts", path: "/prompts" },
  { label: "Tasks", path: "/tasks" },
];

export const NAVIGATION_SECTIONS: ReadonlyArray<{ label: string; items: readonly NavigationItem[] }> = [
  { label: "AGENT", items: [{ label: "AI Chat", path: "/chat" }, { label: "Skills", path: "/skills" }] },
  {
    label: "SYSTEM",
    items: [
      { label: "Test Cases", path: "/test-cases" },
      { label: "Health", path: "/health" },
      { label: "Logs", path: "/logs" },
      { label: "Authentication", path: "/auth" },
    ],
  },
];

export const SETTINGS_ITEM: NavigationItem = { label: "Settings", path: "/settings" };

const APP_GROUP_PATHS = new Set(["/", ...APP_GROUP_ITEMS.map((item) => item.path)]);

// The exported site's routes end in "/" ("/tools/"); the rules compare paths without it.
function withoutTrailingSlash(pathname: string): string {
  return pathname.length > 1 ? pathname.replace(/\/+$/, "") : pathname;
}

export function isAppGroupActive(pathname: string): boolean {
  return APP_GROUP_PATHS.has(withoutTrailingSlash(pathname));
}

// An item is active when the path starts with its own; Settings not while the query asks for the
// authentication tab.
export function isNavigationItemActive(itemPath: string, pathname: string, search = ""): boolean {
  if (!withoutTrailingSlash(pathname).startsWith(itemPath)) return false;
  if (itemPath === SETTINGS_ITEM.path) return !search.includes("tab=auth");
  return true;
}
