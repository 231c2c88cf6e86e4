import { api } from "@/lib/api";

// The path of the open tab that a connection belongs (or belonged) to, if any.
export function openTabOfConnection(tabs: ReadonlyArray<{ project: { path: string } }>): (connectionId: string) => string | undefined {
  const open = new Set(tabs.map((tab) => tab.project.path));
  return (connectionId) => {
    const key = api.connectionKeyOf(connectionId);
    return key !== null && open.has(key) ? key : undefined;
  };
}
