import { splitCommandLine } from "./command-line";
import { buildHttpHeaders, type HttpAuthScheme } from "./http-headers";
import { nonEmpty, rowsToMap, type KeyValueRow } from "./key-value-rows";
import type { LaunchPlan } from "./launch-plan";
import { lastSegment } from "./path-display";
import type { ProjectConnectionType, ProjectRecord } from "@/lib/stores/project-tabs";

// A record without a type is a framework project.
export function connectionTypeOf(record: Pick<ProjectRecord, "connectionType">): ProjectConnectionType {
  return record.connectionType ?? "zandor";
}

export const FRAMEWORK_WIDGETS_PORT = 3001;

const nowIso = (now: Date) => now.toISOString();

// The fields every server (not framework project) record shares; its path is the type's scheme
// and the name, so two servers named alike share it.
function serverFields(name: string, connectionType: "stdio" | "http", now: Date): ProjectRecord {
  return {
    name,
    path: `${connectionType}://${name}`,
    hasWidgets: false,
    widgetsPort: 0,
    mcpServerPath: "",
    connectionType,
    lastConnected: nowIso(now),
  };
}

export function frameworkProjectRecord(folderPath: string, now = new Date()): ProjectRecord {
  return {
    name: lastSegment(folderPath, folderPath),
    path: folderPath,
    mcpServerPath: folderPath,
    hasWidgets: false,
    widgetsPort: FRAMEWORK_WIDGETS_PORT,
    connectionType: "zandor",
    lastConnected: nowIso(now),
  };
}

export function stdioServerRecord(
  name: string,
  commandLine: string,
  envRows: readonly KeyValueRow[],
  now = new Date(),
): ProjectRecord {
  const trimmed = name.trim();
  const { command, args } = splitCommandLine(commandLine);
  const env = nonEmpty(rowsToMap(envRows));
  return { ...serverFields(trimmed, "stdio", now), command, args, ...(env ? { env } : {}) };
}

export function httpServerRecord(
  name: string,
  url: string,
  scheme: HttpAuthScheme,
  token: string,
  headerRows: readonly KeyValueRow[],
  now = new Date(),
): ProjectRecord {
  const trimmed = name.trim();
  const headers = nonEmpty(buildHttpHeaders(scheme, token, headerRows));
  return { ...serverFields(trimmed, "http", now), url: url.trim(), ...(headers ? { headers } : {}) };
}

// A marketplace server; `env` holds every prompted key with its value as typed, blanks included.
export function marketplaceRecord(
  displayName: string,
  plan: LaunchPlan,
  env?: Record<string, string>,
  now = new Date(),
): ProjectRecord {
  return { ...serverFields(displayName, "stdio", now), command: plan.command, args: [...plan.args], ...(env ? { env } : {}) };
}
