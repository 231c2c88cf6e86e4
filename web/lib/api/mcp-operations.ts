import { errorText, isDesktopShell } from "@/lib/bridge/shell";
import { ConnectionFlow, type ProjectConnection } from "./connection-flow";
import { projectNameOfKey } from "./connection-keys";
import { readHealthText, UnreadableHealth } from "./health-record";
import type { ListCut } from "@/lib/stores/server-list-state";
import { readAllPages, type ListedItems } from "./list-pages";
import { tagPrompt, tagResource, tagTool, tagWidgetExample, withCredentials } from "./project-items";

// The MCP operations the pages use: on the active connection, or on the project that owns an item.

type Item = Record<string, unknown>;
type Result = Record<string, unknown>;

export interface ListOptions {
  mode?: "all" | string;
  // Stops the read: no further page is asked for, and the list fails with the signal's reason.
  signal?: AbortSignal;
}

export type ListKind = "tools" | "resources" | "prompts";
// A list with every page read; `cut` when the server offered more than was read, with why.
type Listed<K extends ListKind> = { [member in K]: Item[] } & { cut?: ListCut };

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

const listed = <K extends ListKind>(kind: K, { items, cut }: ListedItems) =>
  ({ [kind]: items, ...(cut ? { cut } : {}) }) as Listed<K>;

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

  // The active connection's first page of tools, as the server answered it.
  async listTools(): Promise<Result> {
    const id = this.currentConnectionId;
    if (id === null) return { tools: [], error: "Not connected" };
    return this.request(id, "tools/list", {});
  }

  // Every page of a list of one connection.
  async listPages(connectionId: string, kind: ListKind, signal?: AbortSignal): Promise<ListedItems> {
    return readAllPages((cursor) => this.request(connectionId, `${kind}/list`, cursor === undefined ? {} : { cursor }), kind, { signal });
  }

  // The list of the project connected under `key` (not the active connection's).
  async listOnProject<K extends ListKind>(key: string, kind: K, signal?: AbortSignal): Promise<Listed<K>> {
    return listed(kind, await this.listPages(this.projectConnection(key), kind, signal));
  }

  private async listActive<K extends ListKind>(kind: K, signal?: AbortSignal): Promise<Listed<K>> {
    const id = this.currentConnectionId;
    if (id === null) return { [kind]: [] } as unknown as Listed<K>;
    return listed(kind, await this.listPages(id, kind, signal));
  }

  async getTools(options: ListOptions = {}): Promise<Listed<"tools">> {
    if (options.mode === "all") {
      console.log("[API] getTools: loading from ALL projects");
      return this.getToolsFromAllProjects(options.signal);
    }
    return this.listActive("tools", options.signal);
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

  async getResources(options: ListOptions = {}): Promise<Listed<"resources">> {
    if (options.mode === "all") {
      console.log("[API] getResources: loading from ALL projects");
      return this.getResourcesFromAllProjects(options.signal);
    }
    return this.listActive("resources", options.signal);
  }

  async getResource(uri: string): Promise<Result> {
    return this.request(this.activeConnection(), "resources/read", { uri });
  }

  async getResourceFromProject(key: string, uri: string): Promise<Result> {
    return this.request(this.projectConnection(key), "resources/read", { uri });
  }

  async getPrompts(options: ListOptions = {}): Promise<Listed<"prompts">> {
    if (options.mode === "all") {
      console.log("[API] getPrompts: loading from ALL projects");
      return this.getPromptsFromAllProjects(options.signal);
    }
    return this.listActive("prompts", options.signal);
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

  async getToolsFromAllProjects(signal?: AbortSignal): Promise<Listed<"tools">> {
    console.log("[API] getToolsFromAllProjects: connections =", this.getConnectedProjects());
    return listed("tools", await this.collect("tools", tagTool, signal));
  }

  async getResourcesFromAllProjects(signal?: AbortSignal): Promise<Listed<"resources">> {
    return listed("resources", await this.collect("resources", tagResource, signal));
  }

  async getPromptsFromAllProjects(signal?: AbortSignal): Promise<Listed<"prompts">> {
    return listed("prompts", await this.collect("prompts", (item, key) => tagPrompt(item, key), signal));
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

  // The record published as the text of the health resource (`UnreadableHealth` when it cannot be
  // read); undefined for the fallback. A text that reads as the connection's last one answers the
  // record read then: the page refreshes every 30 s, and a record may be megabytes long.
  private async readHealth(connectionId: string, warning: string): Promise<unknown> {
    let text: unknown;
    try {
      const reply = await this.manager.sendRequest(connectionId, "resources/read", { uri: HEALTH_URI });
      if (reply?.error) return undefined;
      text = (reply?.result as { contents?: Array<{ text?: unknown }> } | undefined)?.contents?.[0]?.text;
    } catch (error) {
      console.warn(warning, errorText(error));
      return undefined;
    }
    if (typeof text !== "string" || text === "") return undefined;
    const last = this.lastHealth.get(connectionId);
    if (last?.text === text) return last.record;
    const record = readHealthText(text);
    if (record instanceof UnreadableHealth) console.warn(warning, record.reason);
    this.forgetGoneHealth();
    this.lastHealth.set(connectionId, { text, record });
    return record;
  }

  // The last health record read of each connection still in the table.
  private readonly lastHealth = new Map<string, { text: string; record: unknown }>();

  private forgetGoneHealth(): void {
    const live = new Set([...this.connections.values()].map((entry) => entry.mcpConnectionId));
    for (const id of this.lastHealth.keys()) if (!live.has(id)) this.lastHealth.delete(id);
  }

  // Reads "<kind>/list" of every project of a snapshot of the table, one at a time, every page; a
  // failed project is logged and skipped; a stop by `signal` ends the walk and fails it.
  private async collect(
    kind: ListKind,
    tag: (item: Item, key: string, entry: ProjectConnection) => Item,
    signal?: AbortSignal,
  ): Promise<ListedItems> {
    const collected: Item[] = [];
    // The first project's cut stands for the whole list.
    let cut: ListCut | null = null;
    for (const [key, entry] of [...this.connections]) {
      if (kind === "tools") console.log(`[API] Fetching tools from project: ${key} (conn: ${entry.mcpConnectionId})`);
      try {
        const listed = await this.listPages(entry.mcpConnectionId, kind, signal);
        for (const item of listed.items) collected.push(tag(item, key, entry));
        cut ??= listed.cut;
        if (kind === "tools") console.log(`[API] Got ${listed.items.length} tools from ${projectNameOfKey(key)}`);
      } catch (error) {
        if (signal?.aborted) throw error;
        console.warn(`[API] Failed to get ${kind} from ${key}:`, errorText(error));
      }
    }
    return { items: collected, cut };
  }
}
