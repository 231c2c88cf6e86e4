import { lastPathSegment, projectNameOfKey } from "./connection-keys";
import type { ProjectConnection } from "./connection-flow";

// Items of the "all projects" lists, each tagged with the project it came from.

type Item = Record<string, unknown>;

const portIfAny = (entry: ProjectConnection) => (entry.widgetsPort !== null ? { widgetsPort: entry.widgetsPort } : {});

export const tagTool = (item: Item, key: string, entry: ProjectConnection) =>
  ({ ...item, projectId: key, projectPath: key, projectName: projectNameOfKey(key), ...portIfAny(entry) });

export const tagResource = (item: Item, key: string, entry: ProjectConnection) =>
  ({ ...item, projectId: key, projectName: projectNameOfKey(key), ...portIfAny(entry) });

export const tagPrompt = (item: Item, key: string) => ({ ...item, projectId: key, projectName: projectNameOfKey(key) });

// Widget examples keep an empty name and always carry the port, null when there is none.
export const tagWidgetExample = (item: Item, key: string, entry: ProjectConnection) =>
  ({ ...item, projectId: key, projectName: lastPathSegment(key), widgetsPort: entry.widgetsPort });

// The credentials of a tool call, in `_meta` of a copy of the arguments; the arguments unchanged
// when neither is given.
export function withCredentials(args: Item, jwtToken?: string | null, apiKey?: string | null): Item {
  if (!jwtToken && !apiKey) return args;
  const meta: Record<string, string> = {};
  if (jwtToken) {
    meta.jwtToken = jwtToken;
    meta.token = jwtToken;
  }
  if (apiKey) meta.apiKey = apiKey;
  return { ...args, _meta: meta };
}
