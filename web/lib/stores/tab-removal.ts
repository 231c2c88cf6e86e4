// Removing a tab from a list: when it was active, the tab before it (or the first) becomes active,
// or none when no tab is left. Null when the id is not in the list.
export function withoutTab<T extends { id: string }>(tabs: T[], id: string, activeTabId: string | null): { rest: T[]; active: string | null } | null {
  const index = tabs.findIndex((t) => t.id === id);
  if (index < 0) return null;
  const rest = tabs.filter((t) => t.id !== id);
  if (activeTabId !== id) return { rest, active: activeTabId };
  return { rest, active: rest.length === 0 ? null : rest[Math.max(0, index - 1)].id };
}
