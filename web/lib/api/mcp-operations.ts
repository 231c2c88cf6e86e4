import { errorText, isDesktopShell } from "@/lib/bridge/shell";
import { ConnectionFlow, type ProjectConnection } from "./connection-flow";
import { projectNameOfKey } from "./connection-keys";
import { tagPrompt, tagResource, tagTool, tagWidgetExample, withCredentials } from "./project-items";

// The MCP operations the pages use: on the active connection, or on the project that owns an item.

type Item = Record<string, unknown>;
type Result = Record<string, unknown>;

export interface ListOptions {
  mode?: "all" | string;
}

export interface ToolTaskOptions {
  projectPath?: string;
  jwtToken?: string;
  apiKey?: string;
  ttl?: number;
}

export const HEALTH_URI = "health://checks";
const NOT_CONNECTED = "Not connected to MCP server";
const notConnectedTo = (key: string) => `Not connected to project: ${key}`;
const TASK_SHAPE_QUOTE_LIMIT = 200;

const listOf = (result: unknown, member: string): Item[] => {
  const list = (result as Result | null | undefined)?.[member];
  return Array.isArray(list) ? (list as Item[]) : [];
};

export class McpOperations extends ConnectionFlow {
  // The reply's result; an error reply fails with its message.
  protected async request(connectionId: string, method: string, params: Item): Promise<Result> {
    const reply = await this.manager.sendRequest(connectionId, method, params);
    if (reply?.error) throw new Error(reply.error.message);
    return reply?.result as Result;
  }

  private activeConnection(): string {
    const id = this.currentConnectionId;
    if (id === null) throw new Error(NOT_CONNECTED);
    return id;
  }

  private projectConnection(key: string): string {
    const entry = this.connections.get(key);
    if (!entry) throw new Error(notConnectedTo(key));
    return entry.mcpConnectionId;
  }

  private projectOrActive(key?: string): string {
    return key ? this.projectConnection(key) : this.activeConnection();
  }

  async listTools(): Promise<Result> {
    const id = this.currentConnectionId;
    if (id === null) return { tools: [], error: "Not connected" };
    return this.request(id, "tools/list", {});
  }

  async getTools(options: ListOptions = {}): Promise<{ tools: Item[] }> {
    if (options.mode === "all") {
      console.log("[API] getTools: loading from ALL projects");
      return this.getToolsFromAllProjects();
    }
    if (this.currentConnectionId === null) return { tools: [] };
    return { tools: listOf(await this.listTools(), "tools") };
  }

  async callTool(name: string, args: Item, jwtToken?: string, apiKey?: string): Promise<Result> {
    return this.request(this.activeConnection(), "tools/call", { name, arguments: withCredentials(args, jwtToken, apiKey) });
  }

  async callToolOnProject(key: string, name: string, args: Item, jwtToken?: string, apiKey?: string): Promise<Result> {
    return this.request(this.projectConnection(key), "tools/call", { name, arguments: withCredentials(args, jwtToken, apiKey) });
  }

  async callToolAsTask(name: string, args: Item, options: ToolTaskOptions = {}): Promise<Result> {
    const id = this.projectOrActive(options.projectPath);
    const task = options.ttl !== undefined && options.ttl !== null ? { ttl: options.ttl } : {};
    const result = await this.request(id, "tools/call", {
      name,
      arguments: withCredentials(args, options.jwtToken, options.apiKey),
      task,
    });
    if (result === undefined || result === null || (typeof result === "object" && Object.keys(result).length === 0)) {
      throw new Error("MCP server returned an empty response for task creation");
    }
    const inner = result.task as Result | undefined;
    if (inner && typeof inner === "object" && typeof inner.taskId === "string") return result;
    if (typeof result.taskId === "string") return { task: result };
    const text = JSON.stringify(result) ?? String(result);
    throw new Error(`MCP server returned unexpected task response shape. Got: ${text.slice(0, TASK_SHAPE_QUOTE_LIMIT)}`);
  }

  async getTask(taskId: string, key?: string): Promise<Result> {
    return this.request(this.projectOrActive(key), "tasks/get", { taskId });
  }

  async getTaskResult(taskId: string, key?: string): Promise<Result> {
    return this.request(this.projectOrActive(key), "tasks/result", { taskId });
  }

  async cancelTask(taskId: string, key?: string): Promise<Result> {
    return this.request(this.projectOrActive(key), "tasks/cancel", { taskId });
  }

  async listTasks(key?: string, cursor?: string): Promise<Result> {
    const id = key ? this.projectConnection(key) : this.currentConnectionId;
    if (id === null) return { tasks: [] };
    return this.request(id, "tasks/list", cursor ? { cursor } : {});
  }

  async getResources(options: ListOptions = {}): Promise<{ resources: Item[] }> {
    if (options.mode === "all") {
      console.log("[API] getResources: loading from ALL projects");
      return this.getResourcesFromAllProjects();
    }
    const id = this.currentConnectionId;
    if (id === null) return { resources: [] };
    return { resources: listOf(await this.request(id, "resources/list", {}), "resources") };
  }

  async getResource(uri: string): Promise<Result> {
    return this.request(this.activeConnection(), "resources/read", { uri });
  }

  async getResourceFromProject(key: string, uri: string): Promise<Result> {
    return this.request(this.projectConnection(key), "resources/read", { uri });
  }

  async getPrompts(options: ListOptions = {}): Promise<{ prompts: Item[] }> {
    if (options.mode === "all") {
      console.log("[API] getPrompts: loading from ALL projects");
      return this.getPromptsFromAllProjects();
    }
    const id = this.currentConnectionId;
    if (id === null) return { prompts: [] };
    return { prompts: listOf(await this.request(id, "prompts/list", {}), "prompts") };
  }

  async executePrompt(name: string, args: Item): Promise<Result> {
    return this.request(this.activeConnection(), "prompts/get", { name, arguments: args });
  }

  async executePromptOnProject(key: string, name: string, args: Item): Promise<Result> {
    return this.request(this.projectConnection(key), "prompts/get", { name, arguments: args });
  }

  // An error reply answers no result and does not fail.
  async ping(): Promise<unknown> {
    const reply = await this.manager.sendRequest(this.activeConnection(), "ping", {});
    return reply?.result;
  }

  async getRoots(): Promise<Result> {
    const id = this.currentConnectionId;
    if (id === null) return { roots: [] };
    return this.request(id, "roots/list", {});
  }

  async checkConnection(): Promise<Result> {
    const id = this.currentConnectionId;
    if (id === null) return { connected: false, error: "Not connected to any MCP server" };
    try {
      const result = await this.request(id, "ping", {});
      return { connected: true, result, projectPath: this.activeProjectPath };
    } catch (error) {
      return { connected: false, error: errorText(error) };
    }
  }

  async getToolsFromAllProjects(): Promise<{ tools: Item[] }> {
    console.log("[API] getToolsFromAllProjects: connections =", this.getConnectedProjects());
    return { tools: await this.collect("tools", tagTool) };
  }

  async getResourcesFromAllProjects(): Promise<{ resources: Item[] }> {
    return { resources: await this.collect("resources", tagResource) };
  }

  async getPromptsFromAllProjects(): Promise<{ prompts: Item[] }> {
    return { prompts: await this.collect("prompts", (item, key) => tagPrompt(item, key)) };
  }

  async getWidgetExamples(): Promise<{ widgets: Item[] }> {
    const widgets: Item[] = [];
    for (const [key, entry] of [...this.connections]) {
      try {
        const result = await this.callToolOnProject(key, "get_widget_examples", {});
        const list = result?.widgets;
        if (Array.isArray(list)) widgets.push(...list.map((item: Item) => tagWidgetExample(item, key, entry)));
      } catch (error) {
        console.warn(`[Studio] Failed to get widgets from ${key}:`, errorText(error));
      }
    }
    return { widgets };
  }

  async getHealth(): Promise<unknown> {
    const id = this.currentConnectionId;
    const health = id === null ? undefined : await this.readHealth(id, "[API] Failed to get health from MCP:");
    return health ?? {
      status: "ok",
      mode: isDesktopShell() ? "desktop" : "web",
      connected: this.isConnected(),
      projectPath: this.activeProjectPath,
      checks: [],
    };
  }

  async getHealthForProject(key: string): Promise<unknown> {
    const entry = this.connections.get(key);
    if (!entry) return { status: "disconnected", checks: [] };
    const health = await this.readHealth(entry.mcpConnectionId, `[API] Failed to get health from ${key}:`);
    return health ?? { status: "ok", connected: true, checks: [] };
  }

  // The JSON record published as the text of the health resource; undefined for the fallback.
  private async readHealth(connectionId: string, warning: string): Promise<unknown> {
    let text: unknown;
    try {
      const reply = await this.manager.sendRequest(connectionId, "resources/read", { uri: HEALTH_URI });
      if (reply?.error) return undefined;
      text = (reply?.result as { contents?: Array<{ text?: unknown }> } | undefined)?.contents?.[0]?.text;
      if (typeof text !== "string" || text === "") return undefined;
      return JSON.parse(text);
    } catch (error) {
      console.warn(warning, errorText(error));
      return undefined;
    }
  }

  // Sends "<kind>/list" to every project of a snapshot of the table, one at a time; a failed
  // project is logged and skipped, an error reply adds nothing.
  private async collect(
    kind: "tools" | "resources" | "prompts",
    tag: (item: Item, key: string, entry: ProjectConnection) => Item,
  ): Promise<Item[]> {
    const collected: Item[] = [];
    for (const [key, entry] of [...this.connections]) {
      if (kind === "tools") console.log(`[API] Fetching tools from project: ${key} (conn: ${entry.mcpConnectionId})`);
      try {
        const reply = await this.manager.sendRequest(entry.mcpConnectionId, `${kind}/list`, {});
        if (reply?.result === undefined || reply?.result === null) continue;
        const items = listOf(reply.result, kind).map((item) => tag(item, key, entry));
        collected.push(...items);
        if (kind === "tools") console.log(`[API] Got ${items.length} tools from ${projectNameOfKey(key)}`);
      } catch (error) {
        console.warn(`[API] Failed to get ${kind} from ${key}:`, errorText(error));
      }
    }
    return collected;
  }
}
