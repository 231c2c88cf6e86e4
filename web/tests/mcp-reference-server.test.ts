import { spawn, type ChildProcess } from "node:child_process";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { McpClientManager, useTrafficLogStore } from "@/lib/mcp";
import { installBackendShell, SOURCE_DIR, type BackendShell } from "./support/backend-shell";
import { scaled } from "./support/time-scale";

// The manager against the real command table and the reference MCP server.

const SERVER = path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
const INITIALIZE = {
  protocolVersion: "2025-06-18",
  capabilities: {},
  clientInfo: { name: "marrowdesk-tests", version: "1.0.0" },
};

let backend: BackendShell;
let server: ChildProcess | null = null;

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  useTrafficLogStore.getState().clear();
  backend = installBackendShell();
});
afterEach(async () => {
  await backend.stop();
  if (server && server.exitCode === null) {
    const ended = new Promise((resolve) => server!.on("exit", resolve));
    server.kill();
    await ended;
  }
  server = null;
});

// The reference server over streamable HTTP on a free loopback port; answers its address.
async function startHttpServer(): Promise<string> {
  const port = 20000 + Math.floor(Math.random() * 20000);
  server = spawn(process.execPath, [SERVER, "streamableHttp"], { env: { ...process.env, PORT: String(port) } });
  let output = "";
  await new Promise<void>((resolve, reject) => {
    const seen = (chunk: Buffer) => {
      output += chunk.toString();
      if (output.includes("listening on port")) resolve();
    };
    server!.stdout!.on("data", seen);
    server!.stderr!.on("data", seen);
    server!.on("exit", (code) => reject(new Error(`the reference server ended (${code}): ${output}`)));
  });
  return `http://127.0.0.1:${port}/mcp`;
}

function toolNames(reply: { result?: unknown }): string[] {
  return ((reply.result as { tools?: Array<{ name: string }> })?.tools ?? []).map((t) => t.name);
}

describe("MCP client manager with the reference server", () => {
  it("connects over stdio, initializes and lists the tools, recording each exchange", async () => {
    const manager = new McpClientManager();
    const id = await manager.connect("everything", { type: "stdio", command: "node", args: [SERVER], cwd: SOURCE_DIR });
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    const initialized = await manager.sendRequest(id, "initialize", INITIALIZE);
    expect(initialized.result).toHaveProperty("serverInfo");
    await manager.sendRequest(id, "notifications/initialized");
    const listed = await manager.sendRequest(id, "tools/list", {});
    expect(toolNames(listed)).toContain("echo");

    const entries = useTrafficLogStore.getState().entries;
    expect(entries.map((e) => `${e.direction} ${e.method}`)).toEqual([
      "request initialize", "response initialize", "request tools/list", "response tools/list",
    ]);
    expect(entries[2].requestId).toBe(entries[3].requestId);
    expect(entries[0].requestId).not.toBe(entries[2].requestId);
    for (const response of [entries[1], entries[3]]) expect(Number.isInteger(response.durationMs)).toBe(true);
    expect(toolNames({ result: entries[3].result })).toContain("echo");
    expect(entries[0]).toMatchObject({ projectName: "everything", projectPath: SOURCE_DIR, transportType: "stdio" });

    await manager.disconnect(id);
    await expect(backend.shell.invoke("mcp_send_message", { connectionId: id, method: "ping", params: null, id: "x" }))
      .rejects.toBe(`Connection not found: ${id}`);
  }, scaled(60_000));

  it("connects over streamable HTTP and lists the tools", async () => {
    const url = await startHttpServer();
    const manager = new McpClientManager();
    const id = await manager.connect("remote", { type: "http", url });
    expect(id).toMatch(/^http_/);
    expect(manager.getConnection(id)?.transportType).toBe("http");

    await manager.sendRequest(id, "notifications/initialized");
    const listed = await manager.sendRequest(id, "tools/list", {});
    expect(toolNames(listed)).toContain("echo");
    const called = await manager.sendRequest(id, "tools/call", { name: "echo", arguments: { message: "hi" }, _meta: { token: "real-token" } });
    expect(JSON.stringify(called.result)).toContain("hi");

    const entries = useTrafficLogStore.getState().entries;
    expect(entries.map((e) => `${e.direction} ${e.method}`)).toEqual([
      "request tools/list", "response tools/list", "request tools/call", "response tools/call",
    ]);
    expect(entries.every((e) => e.transportType === "http" && e.projectPath === undefined)).toBe(true);
    expect(Number.isInteger(entries[1].durationMs)).toBe(true);
    expect(JSON.stringify(entries)).not.toContain("real-token");
    await manager.disconnect(id);
    expect(manager.listConnections()).toEqual([]);
  }, scaled(60_000));

  it("passes the backend's error text on unchanged", async () => {
    const manager = new McpClientManager();
    await expect(manager.connect("missing", { type: "stdio", command: "md-no-such-program-here" })).rejects.toThrow(/md-no-such-program-here/);
    expect(manager.listConnections()).toEqual([]);
  }, scaled(30_000));
});
