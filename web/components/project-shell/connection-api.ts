import { projectToken } from "@/lib/widgets/tool-credentials";
import { api } from "@/lib/api";
import { bearerTokenOf, withBearerToken } from "@/lib/shell-logic/http-headers";
import type { ProjectAuth, ProjectRecord } from "@/lib/stores";

// The operations of the connection flow that the shell's screens call.
export interface ConnectionApi {
  connectToProject: (folder: string, command: string, args: string[]) => Promise<void>;
  connectToStdioServer: (name: string, command: string, args: string[], env?: Record<string, string>, key?: string) => Promise<void>;
  connectToHttpServer: (name: string, url: string, headers?: Record<string, string>, key?: string) => Promise<void>;
  disconnectProject: (key: string) => Promise<void>;
  setActiveProject: (key: string) => void;
  isConnectedTo: (key: string) => boolean;
  getWidgetsPort: (key?: string) => number | null;
  // Listens for connected servers that have ended (their connection already closed).
  onServerEnded?: (listener: (key: string, message: string) => void) => () => void;
  // Listens for the handshake attempts of stdio connects.
  onConnectAttempt?: (listener: (key: string, attempt: number, attempts: number) => void) => () => void;
  // Listens for connected servers that refused a request's credentials.
  onRequestRefused?: (listener: (key: string, message: string) => void) => () => void;
}

let current: ConnectionApi = api;

// The page's connection flow; tests put a table of their own in its place.
export function connectionApi(): ConnectionApi {
  return current;
}

export function installConnectionApi(api: ConnectionApi): void {
  current = api;
}

export const FRAMEWORK_COMMAND = "npx";
export const FRAMEWORK_ARGS = ["tsx", "src/index.ts"];

// The headers an HTTP record connects with: its own, with its tab's token as the bearer one.
const httpHeaders = (record: ProjectRecord, auth?: ProjectAuth) => withBearerToken(record.headers, projectToken(auth));

// Where the bearer token of an HTTP record's connect comes from: its tab (whose token replaces
// the record's own), its own headers (typed in the add-server dialog), or nowhere.
export function bearerTokenSource(record: ProjectRecord, auth?: ProjectAuth): "headers" | "tab" | null {
  const sent = httpHeaders(record, auth);
  if ((record.connectionType ?? "zandor") !== "http" || bearerTokenOf(sent) === null) return null;
  return sent === record.headers ? "headers" : "tab";
}

// Connects a record by its type; the connect operations make the project active themselves. An
// HTTP server gets the bearer token of its own tab's `auth`, in place of one in its headers.
export function connectRecord(api: ConnectionApi, record: ProjectRecord, auth?: ProjectAuth): Promise<void> {
  switch (record.connectionType ?? "zandor") {
    case "http":
      return api.connectToHttpServer(record.name, record.url ?? "", httpHeaders(record, auth), record.path);
    case "stdio":
      return api.connectToStdioServer(record.name, record.command ?? "", record.args ?? [], record.env, record.path);
    default:
      return api.connectToProject(record.path, FRAMEWORK_COMMAND, [...FRAMEWORK_ARGS]);
  }
}

// A framework record takes the widget port the connection reports, 0 when the project runs no
// widget server (its preferred port may be another project's server); other records keep theirs.
export function withWidgetsPort(api: ConnectionApi, record: ProjectRecord): ProjectRecord {
  if ((record.connectionType ?? "zandor") !== "zandor") return record;
  return { ...record, widgetsPort: api.getWidgetsPort(record.path) ?? 0 };
}

// The message a failed connection leaves on its tab: the failure's own text when it has one.
export function connectionErrorText(error: unknown): string {
  if (error instanceof Error) return error.message || "Connection failed";
  if (typeof error === "string") return error || "Connection failed";
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : "Connection failed";
}
