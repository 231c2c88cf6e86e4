import { searchTextOf } from "@/lib/list-search";
import type { TrafficDirection, TrafficEntry } from "@/lib/mcp";

// The logs page's one list: server log lines and MCP traffic merged, scoped, sorted and filtered.

export interface ServerLogEntry {
  timestamp: string;
  level: string;
  message: string;
  project_path?: string;
  // The stdio connection whose server wrote the line, and that server's name.
  connection_id?: string;
  server_name?: string;
  project_name?: string;
}

export type LogsTab = "all" | "server" | "traffic";

interface ViewEntryBase {
  id: string;
  timestamp: string;
  projectName?: string;
  projectPath?: string;
}

export interface ServerViewEntry extends ViewEntryBase {
  source: "server";
  level: string;
  message: string;
  connectionId?: string;
}

export interface TrafficViewEntry extends ViewEntryBase {
  source: "traffic";
  direction: TrafficDirection;
  method: string;
  params?: unknown;
  result?: unknown;
  error?: unknown;
  transportType: TrafficEntry["transportType"];
  durationMs?: number;
  requestId: string;
  connectionId: string;
}

export type LogViewEntry = ServerViewEntry | TrafficViewEntry;

export interface LogFilters {
  tab: LogsTab;
  level: string;
  direction: string;
  // A project path, or "all".
  project: string;
  search: string;
}

export interface LogScope {
  isAllMode: boolean;
  // The active project's path; null without an active project.
  activePath: string | null;
  // The path of the open tab whose connection this is, if any.
  tabOfConnection?: (connectionId: string) => string | undefined;
}

export const ALL = "all";

function serverView(entry: ServerLogEntry, index: number): ServerViewEntry {
  return {
    id: `srv_${index}`,
    source: "server",
    timestamp: entry.timestamp,
    level: entry.level,
    message: entry.message,
    projectName: entry.project_name,
    projectPath: entry.project_path,
    connectionId: entry.connection_id,
  };
}

function trafficView(entry: TrafficEntry): TrafficViewEntry {
  const { id, timestamp, direction, method, params, result, error, transportType, durationMs, requestId, connectionId, projectName, projectPath } = entry;
  return {
    id, source: "traffic", timestamp, direction, method, params, result, error, transportType, durationMs, requestId,
    connectionId, projectName, projectPath,
  };
}

// What tells the project of an entry: its own path, else the connection it came over.
interface Owned {
  projectPath?: string;
  connectionId?: string;
}

// The project an entry belongs to: its own path, else the open tab of the connection it came over.
function ownerPath(entry: Owned, scope: LogScope): string | undefined {
  if (entry.projectPath) return entry.projectPath;
  return entry.connectionId === undefined ? undefined : scope.tabOfConnection?.(entry.connectionId);
}

// An entry that belongs to no project and no open tab shows for every project.
function inScope(entry: Owned, scope: LogScope, project: string): boolean {
  const owner = ownerPath(entry, scope);
  if (scope.isAllMode) return project === ALL || owner === project;
  return scope.activePath === null || owner === undefined || owner === scope.activePath;
}

// The entries of one stream that `view` keeps, with their sort keys in arrival order: a time that
// cannot be read takes the key of the entry before it in the stream, so the entry stays where it
// arrived and the comparison stays consistent.
function keyedViews<T extends { timestamp: string }>(entries: readonly T[], view: (entry: T, index: number) => LogViewEntry | null) {
  const keyed: Array<{ entry: LogViewEntry; key: number }> = [];
  let previous = Number.NEGATIVE_INFINITY;
  entries.forEach((entry, index) => {
    const time = Date.parse(entry.timestamp);
    if (!Number.isNaN(time)) previous = time;
    const shown = view(entry, index);
    if (shown) keyed.push({ entry: shown, key: previous });
  });
  return keyed;
}

// A server line's lower-cased search text, made the first time a search looks at the line.
const serverSearchTexts = new WeakMap<ServerLogEntry, string>();
function serverSearchText(entry: ServerLogEntry): string {
  let text = serverSearchTexts.get(entry);
  if (text === undefined) {
    text = searchTextOf([entry.message, entry.level, entry.project_name]);
    serverSearchTexts.set(entry, text);
  }
  return text;
}

const searchNeedle = (filters: LogFilters) => filters.search.trim().toLowerCase();

function serverPasses(entry: ServerLogEntry, filters: LogFilters, needle: string): boolean {
  if (filters.level !== ALL && entry.level !== filters.level) return false;
  return needle === "" || serverSearchText(entry).includes(needle);
}

function trafficPasses(entry: TrafficEntry, filters: LogFilters, needle: string): boolean {
  if (filters.direction !== ALL && entry.direction !== filters.direction) return false;
  return needle === "" || entry.searchText.includes(needle);
}

// `serverStart` is the position of `server[0]` among the lines the page received, so that a line
// keeps its id when older ones are let go.
export function buildLogView(server: ServerLogEntry[], traffic: TrafficEntry[], filters: LogFilters, scope: LogScope, serverStart = 0): LogViewEntry[] {
  const needle = searchNeedle(filters);
  const servers = filters.tab === "traffic" ? [] : keyedViews(server, (entry, index) => (serverPasses(entry, filters, needle) ? serverView(entry, serverStart + index) : null));
  const traffics = filters.tab === "server" ? [] : keyedViews(traffic, (entry) => (trafficPasses(entry, filters, needle) ? trafficView(entry) : null));
  const merged = [...servers, ...traffics].filter(({ entry }) => inScope(entry, scope, filters.project));
  // Array sort is stable: entries of equal time keep their order, server entries first.
  merged.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  return merged.map(({ entry }) => entry);
}

// How many server lines and traffic entries the page's project scope covers (the active project,
// or the project chosen in all-projects mode), before the tab, level, direction and search.
export function scopedCounts(server: ServerLogEntry[], traffic: TrafficEntry[], scope: LogScope, project: string): { server: number; traffic: number } {
  let lines = 0;
  for (const entry of server) if (inScope({ projectPath: entry.project_path, connectionId: entry.connection_id }, scope, project)) lines += 1;
  return { server: lines, traffic: traffic.filter((entry) => inScope(entry, scope, project)).length };
}

// The text the row's copy button copies.
export function entryCopyText(entry: LogViewEntry): string {
  if (entry.source === "server") return JSON.stringify(entry.message);
  const body = entry.direction === "request"
    ? { method: entry.method, params: entry.params }
    : { method: entry.method, result: entry.result, error: entry.error };
  return JSON.stringify(body, null, 2);
}

export function downloadFileName(now: Date = new Date()): string {
  return `studio-logs-${now.toISOString().slice(0, 19)}.json`;
}

// The server entries of a poll, each named after the open tab of its project or of its connection,
// else after its server.
export function withProjectNames(
  entries: ServerLogEntry[],
  tabs: ReadonlyArray<{ project: { path: string; name: string } }>,
  tabOfConnection: (connectionId: string) => string | undefined = () => undefined,
): ServerLogEntry[] {
  const nameOfTab = (path: string | undefined) => (path === undefined ? undefined : tabs.find((t) => t.project.path === path)?.project.name);
  return entries.map((entry) => {
    const name = nameOfTab(entry.project_path)
      ?? (entry.connection_id === undefined ? undefined : nameOfTab(tabOfConnection(entry.connection_id)))
      ?? entry.server_name;
    return name === undefined ? entry : { ...entry, project_name: name };
  });
}
