import { commandLineText } from "./command-line";
import { shortPath } from "./path-display";
import type { ProjectRecord } from "@/lib/stores/project-tabs";
import { connectionTypeOf } from "./server-records";

export type ConnectionFilter = "all" | "stdio" | "http";

export const RECENT_TAB_LIMIT = 4;

// The start screen's list: by connection type unless "all" (framework projects show only under
// "all"), then by a search in name, path or URL, ignoring case.
export function filterProjects<T extends ProjectRecord>(records: readonly T[], filter: ConnectionFilter, search: string): T[] {
  const needle = search.trim().toLowerCase();
  return records.filter((record) => {
    if (filter !== "all" && connectionTypeOf(record) !== filter) return false;
    if (!needle) return true;
    return [record.name, record.path, record.url ?? ""].some((field) => field.toLowerCase().includes(needle));
  });
}

// The rows one list tab shows, and whether "View all projects" follows them.
export function projectListTab<T>(records: readonly T[], tab: "recent" | "all"): { rows: T[]; viewAll: boolean } {
  if (tab === "all") return { rows: [...records], viewAll: false };
  return { rows: records.slice(0, RECENT_TAB_LIMIT), viewAll: records.length > RECENT_TAB_LIMIT };
}

export function projectTypeTags(record: ProjectRecord): string[] {
  switch (connectionTypeOf(record)) {
    case "http":
      return ["HTTP", "URL"];
    case "stdio":
      return ["STDIO"];
    default:
      return ["STDIO", "PATH"];
  }
}

export function projectSubtitle(record: ProjectRecord, home: string | null): string {
  switch (connectionTypeOf(record)) {
    case "http":
      return record.url ?? "";
    case "stdio":
      return commandLineText(record.command, record.args);
    default:
      return shortPath(record.path, home);
  }
}

// The type chip of the add-server dialog's rows and the switcher's rows.
export function connectionTypeLabel(record: ProjectRecord): string {
  return connectionTypeOf(record).toUpperCase();
}
