import { activeCredentials, projectCredentials, type ToolCredentials } from "@/lib/widgets";
import { api } from "@/lib/api";
import { firstContentText } from "@/lib/gateway";
import { useProjectTabStore } from "@/lib/stores";

// Calling a tool from the tools page, and keeping a token the tool hands back.

type Item = Record<string, unknown>;

export interface ListedTool extends Item {
  name: string;
  projectId?: string;
  projectPath?: string;
  projectName?: string;
  widgetsPort?: number;
}

// A tool listed from every connected project carries the project it came from.
export const isProjectTool = (tool: ListedTool, allMode: boolean) => allMode && Boolean(tool.projectId && tool.projectName);

// A project tool goes with its project's credentials; any other with `credentials` (by default the
// active tab's, else the studio-wide ones).
export function callListedTool(tool: ListedTool, args: Item, allMode: boolean, credentials: () => ToolCredentials = activeCredentials): Promise<Item> {
  if (isProjectTool(tool, allMode)) {
    const { token, apiKey } = projectCredentials(tool.projectId!);
    return api.callToolOnProject(tool.projectId!, tool.name, args, token, apiKey);
  }
  const { token, apiKey } = credentials();
  return api.callTool(tool.name, args, token, apiKey);
}

const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);

// A token in the JSON of the reply's first text: `token`, `access_token`, `jwt` or `data.token`.
export function returnedToken(reply: unknown): string | undefined {
  const first = firstContentText(reply);
  if (first === undefined) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(first);
  } catch {
    return undefined;
  }
  if (!parsed || typeof parsed !== "object") return undefined;
  const record = parsed as Item;
  return text(record.token) ?? text(record.access_token) ?? text(record.jwt) ?? text((record.data as Item | undefined)?.token);
}

// The tab whose project served the call: the tool's own project, else the tab active at the call.
export function callingTabId(tool: ListedTool, allMode: boolean): string | undefined {
  const tabs = useProjectTabStore.getState();
  if (isProjectTool(tool, allMode)) return tabs.getTabByProjectPath(tool.projectId!)?.id;
  return tabs.activeTabId ?? undefined;
}

// A returned token belongs to the project whose tool returned it, never to the whole studio.
export function keepReturnedToken(reply: unknown, tabId: string | undefined): void {
  const token = returnedToken(reply);
  if (!token || !tabId) return;
  console.log("🔐 Token received from tool");
  useProjectTabStore.getState().updateTabAuth(tabId, { jwtToken: token });
}
