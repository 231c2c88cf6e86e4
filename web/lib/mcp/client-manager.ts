import { answerSize, errorText, invoke, isDesktopShell } from "@/lib/bridge/shell";
import { uniqueId } from "@/lib/ids";
import { measured } from "@/lib/stage-timing";
import { useTrafficLogStore, type TrafficRecord } from "./traffic-log";
import { isRecord } from "@/lib/is-record";
import { refusalOf } from "@/lib/oauth/challenge";

// The interface's one gateway to MCP servers: connections through the backend's commands, each
// request recorded in the traffic log.

export type McpTransportType = "stdio" | "http";

export interface McpConnectionRecord {
  id: string;
  name: string;
  projectPath?: string;
  connected: true;
  transportType: McpTransportType;
  url?: string;
  headers?: Record<string, string>;
}

export type McpConnectConfig =
  | { type: "stdio"; command: string; args?: string[]; cwd?: string; env?: Record<string, string> }
  | { type: "http"; url: string; headers?: Record<string, string> };

export interface McpReply {
  jsonrpc?: string;
  id?: unknown;
  result?: unknown;
  error?: { code?: number; message: string; data?: unknown };
}

type CommandCall = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export const DESKTOP_SHELL_NAME = "The Marrowdesk desktop shell";
// What the traffic log shows in place of a credential.
export const MASKED_CREDENTIAL = "••••••••";
const MASKED_META_KEYS = ["jwtToken", "token", "apiKey"];

// The start of the backend's error once a stdio server process has ended: asking again cannot help.
export const SERVER_ENDED_TEXT = "MCP server process ended with ";

// A fresh id per request, notifications included.
export const makeRequestId = () => uniqueId();

function withMaskedMeta(record: Record<string, unknown>): Record<string, unknown> {
  const meta = record._meta;
  if (!isRecord(meta)) return record;
  const masked: Record<string, unknown> = { ...meta };
  for (const key of MASKED_META_KEYS) {
    if (masked[key] !== undefined && masked[key] !== null) masked[key] = MASKED_CREDENTIAL;
  }
  return { ...record, _meta: masked };
}

// The params as the traffic log keeps them: credentials inside `_meta` masked, also in the
// `_meta` of a tool call's arguments, where tool calls carry them.
export function maskCredentials(params: unknown): unknown {
  if (!isRecord(params)) return params;
  const masked = withMaskedMeta(params);
  return isRecord(masked.arguments) ? { ...masked, arguments: withMaskedMeta(masked.arguments) } : masked;
}

export class McpClientManager {
  private connections = new Map<string, McpConnectionRecord>();
  private command: CommandCall | null = null;
  // Told when a call finds the stdio server of a connection ended, with the call's error text.
  onServerEnded: ((connectionId: string, message: string) => void) | null = null;
  // Told when an HTTP server refuses a call's credentials (401, or 403), with the call's error text.
  onCredentialsRefused: ((connectionId: string, message: string) => void) | null = null;

  // The shell's command call, kept once found; null outside the desktop shell.
  private commandCall(): CommandCall | null {
    if (this.command) return this.command;
    if (!isDesktopShell()) return null;
    this.command = invoke;
    return this.command;
  }

  async connect(name: string, config: McpConnectConfig): Promise<string> {
    const call = this.commandCall();
    if (config.type === "stdio") {
      if (!call) throw new Error(`${DESKTOP_SHELL_NAME} not available - STDIO connections require the desktop app`);
      const id = await call<string>("mcp_connect_stdio", {
        name,
        command: config.command,
        args: config.args ?? [],
        cwd: config.cwd,
        env: config.env,
      });
      this.connections.set(id, { id, name, projectPath: config.cwd, connected: true, transportType: "stdio" });
      console.log(`[MCP] Connected via STDIO: ${name} (${id})`);
      return id;
    }
    if (!call) {
      throw new Error(`${DESKTOP_SHELL_NAME} not available - HTTP connections require the desktop app for CORS bypass`);
    }
    console.log(`[MCP] Connecting via HTTP: ${name} -> ${config.url}`);
    const reply = await call<{ connectionId: string; transport: string }>("mcp_connect_http", {
      url: config.url,
      headers: config.headers ?? null,
    });
    console.log(`[MCP] HTTP connected: ${name} (${reply.connectionId}) transport=${reply.transport}`);
    this.connections.set(reply.connectionId, {
      id: reply.connectionId,
      name,
      connected: true,
      transportType: "http",
      url: config.url,
      headers: config.headers,
    });
    return reply.connectionId;
  }

  async sendRequest(connectionId: string, method: string, params?: unknown): Promise<McpReply> {
    const record = this.connections.get(connectionId);
    if (!record) throw new Error(`Connection not found: ${connectionId}`);
    const call = this.commandCall();
    if (!call) throw new Error(`${DESKTOP_SHELL_NAME} not available - MCP requests require the desktop app`);

    const isNotification = method.startsWith("notifications/");
    const timestamp = new Date().toISOString();
    const requestId = makeRequestId();
    const started = performance.now();
    const traffic = useTrafficLogStore.getState();
    const exchange: Omit<TrafficRecord, "timestamp" | "direction"> = {
      connectionId,
      projectName: record.name,
      projectPath: record.projectPath,
      transportType: record.transportType,
      requestId,
      method,
    };
    if (!isNotification) {
      traffic.addEntry({ ...exchange, timestamp, direction: "request", params: maskCredentials(params) });
    }

    let reply: McpReply;
    if (record.transportType === "http") {
      console.log(`[MCP HTTP] ${method} -> ${record.url ?? connectionId}`);
      try {
        reply = await call<McpReply>("mcp_http_send", {
          connectionId,
          method,
          params: params ?? null,
          id: isNotification ? null : requestId,
        });
      } catch (error) {
        const text = errorText(error);
        if (refusalOf(text)) this.onCredentialsRefused?.(connectionId, text);
        throw error;
      }
    } else {
      try {
        reply = await call<McpReply>("mcp_send_message", { connectionId, method, params: params ?? null, id: requestId });
      } catch (error) {
        const text = errorText(error);
        if (text.startsWith(SERVER_ENDED_TEXT)) this.onServerEnded?.(connectionId, text);
        throw error;
      }
    }

    if (!isNotification) {
      measured("traffic log", () => traffic.addEntry({
        ...exchange,
        timestamp: new Date().toISOString(),
        direction: "response",
        result: reply?.result,
        error: reply?.error,
        durationMs: Math.round(performance.now() - started),
        replySize: answerSize(reply),
      }));
    }
    return reply;
  }

  async disconnect(connectionId: string): Promise<void> {
    const record = this.connections.get(connectionId);
    const call = this.commandCall();
    if (record && call) {
      if (record.transportType === "http") {
        try {
          await call("mcp_http_disconnect", { connectionId });
        } catch (error) {
          console.warn("[MCP] Error disconnecting HTTP:", error);
        }
      } else {
        try {
          await call("mcp_disconnect", { connectionId });
        } catch (error) {
          console.error("[MCP] Error disconnecting STDIO:", error);
        }
      }
    }
    this.connections.delete(connectionId);
  }

  getConnection(connectionId: string): McpConnectionRecord | undefined {
    return this.connections.get(connectionId);
  }

  listConnections(): McpConnectionRecord[] {
    return [...this.connections.values()];
  }
}
