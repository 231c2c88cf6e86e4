import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonText } from "@/lib/text-preview";
import { McpClientManager, MASKED_CREDENTIAL, PayloadPreview, TRAFFIC_LOG_LIMITS, useTrafficLogStore, type TrafficRecord } from "@/lib/mcp";
import { PREVIEW_CHARACTERS } from "@/lib/text-preview";
import { deferred, fail, installShell } from "./support/fake-shell";

const entry = (n: number): TrafficRecord => ({
  connectionId: "c1",
  projectName: "project",
  transportType: "stdio",
  requestId: `r${n}`,
  timestamp: new Date(0).toISOString(),
  direction: "request",
  method: `m${n}`,
});

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  useTrafficLogStore.getState().clear();
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("traffic log", () => {
  it("keeps the newest 1000 entries and never repeats an id, also across clear", () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    const log = useTrafficLogStore.getState();
    for (let n = 1; n <= 1001; n++) log.addEntry(entry(n));
    const { entries } = useTrafficLogStore.getState();
    expect(entries).toHaveLength(1000);
    expect(entries[0].method).toBe("m2");
    expect(entries[999].method).toBe("m1001");
    expect(new Set(entries.map((e) => e.id)).size).toBe(1000);
    expect(entries[0].id).toMatch(/^tl_1700000000000_\d+$/);
    expect(useTrafficLogStore.getState().dropped).toBe(1);

    const last = Number(entries[999].id.split("_")[2]);
    log.clear();
    expect(useTrafficLogStore.getState()).toMatchObject({ entries: [], bytes: 0, dropped: 0 });
    log.addEntry(entry(1002));
    expect(useTrafficLogStore.getState().entries[0].id).toBe(`tl_1700000000000_${last + 1}`);
  });

  // A reply of `characters` of text, as a tool call answers.
  const reply = (characters: number, word = "Zebra") => ({ content: [{ type: "text", text: `${word} ${"x".repeat(characters)}` }] });
  const response = (n: number, result: unknown): TrafficRecord => ({ ...entry(n), direction: "response", result });

  it("holds its newest entries within its bytes, each large result as the head of its JSON with the whole size, and counts the dropped", () => {
    const log = useTrafficLogStore.getState();
    const large = reply(PREVIEW_CHARACTERS + 50_000);
    for (let n = 1; n <= 24; n++) log.addEntry(response(n, large));
    const held = useTrafficLogStore.getState();
    expect(held.bytes).toBeLessThanOrEqual(TRAFFIC_LOG_LIMITS.bytes);
    expect(held.bytes).toBe(held.entries.reduce((sum, e) => sum + e.bytes, 0));
    expect(held.entries.length).toBeGreaterThan(10);
    expect(held.dropped).toBeGreaterThan(0);
    expect(held.dropped + held.entries.length).toBe(24);
    expect(held.entries.at(-1)!.method).toBe("m24");
    expect(JSON.stringify(held.entries).length).toBeLessThan(TRAFFIC_LOG_LIMITS.bytes);

    const whole = jsonText(large);
    const kept = held.entries[0].result;
    expect(kept).toBeInstanceOf(PayloadPreview);
    expect((kept as PayloadPreview).preview).toEqual({ shown: whole.slice(0, PREVIEW_CHARACTERS), cut: true, wholeCharacters: whole.length, wholeBytes: whole.length });

    // Small entries after them let go of as many large ones as their bytes need.
    for (let n = 25; n <= 30; n++) log.addEntry(entry(n));
    const after = useTrafficLogStore.getState();
    expect(after.entries.slice(-6).map((e) => e.method)).toEqual(["m25", "m26", "m27", "m28", "m29", "m30"]);
    expect(after.dropped + after.entries.length).toBe(30);
    expect(after.bytes).toBeLessThanOrEqual(TRAFFIC_LOG_LIMITS.bytes);
  });

  it.each([
    ["a small result stays whole", "response", { result: reply(10) }, "whole"],
    ["a result of the bounded preview's size stays whole", "response", { result: "x".repeat(PREVIEW_CHARACTERS - 2) }, "whole"],
    ["a result one character past it is kept as its head", "response", { result: "x".repeat(PREVIEW_CHARACTERS - 1) }, "head"],
    ["large params are kept as their head", "request", { params: { arguments: { text: "y".repeat(2 * PREVIEW_CHARACTERS) } } }, "head"],
    ["a large error is kept as its head", "response", { error: { code: -1, message: "z".repeat(2 * PREVIEW_CHARACTERS) } }, "head"],
  ] as const)("%s", (_name, direction, payload, kept) => {
    useTrafficLogStore.getState().addEntry({ ...entry(1), direction, ...payload });
    const [field, value] = Object.entries(payload)[0];
    const held = (useTrafficLogStore.getState().entries[0] as unknown as Record<string, unknown>)[field];
    if (kept === "whole") expect(held).toBe(value);
    else expect((held as PayloadPreview).preview).toMatchObject({ shown: jsonText(value).slice(0, PREVIEW_CHARACTERS), wholeCharacters: jsonText(value).length });
  });

  it("keeps a large reply's head at the cost of the head alone, stating the size of the reply as received", () => {
    let read = 0;
    const content = Array.from({ length: 100_000 }, (_, i) => ({ type: "text", get text() { read++; return `item ${i}`; } }));
    const replySize = { bytes: 3_400_000, characters: 3_300_000 };
    useTrafficLogStore.getState().addEntry({ ...response(1, { content }), replySize });
    expect(read).toBeLessThan(10_000);
    const { preview } = useTrafficLogStore.getState().entries[0].result as PayloadPreview;
    expect(preview).toEqual({ shown: jsonText({ content }).slice(0, PREVIEW_CHARACTERS), cut: true, wholeCharacters: 3_300_000, wholeBytes: 3_400_000, whole: "reply" });
    // A reply whose JSON fits is kept whole, whatever its size is said to be.
    useTrafficLogStore.getState().addEntry({ ...response(2, reply(10)), replySize });
    expect(useTrafficLogStore.getState().entries[1].result).toEqual(reply(10));
  });

  it("makes a new list on every addition", () => {
    const before = useTrafficLogStore.getState().entries;
    useTrafficLogStore.getState().addEntry(entry(1));
    expect(useTrafficLogStore.getState().entries).not.toBe(before);
  });
});

// A backend that answers each send with a reply naming the method, and records every call.
function backend() {
  return installShell({
    mcp_connect_stdio: () => "7f3e0c52-0000-4000-8000-000000000001",
    mcp_connect_http: () => ({ connectionId: "http_abc", transport: "sse" }),
    mcp_send_message: ({ id }) => ({ jsonrpc: "2.0", id, result: { via: "stdio" } }),
    mcp_http_send: ({ id }) => ({ jsonrpc: "2.0", id, result: { via: "http" } }),
    mcp_disconnect: () => null,
    mcp_http_disconnect: fail("Connection not found: http_abc"),
  });
}

async function connected(transport: "stdio" | "http") {
  const shell = backend();
  const manager = new McpClientManager();
  const id =
    transport === "stdio"
      ? await manager.connect("project", { type: "stdio", command: "npx", args: ["tsx", "src/index.ts"], cwd: "/p" })
      : await manager.connect("remote", { type: "http", url: "http://127.0.0.1:9/mcp" });
  return { ...shell, manager, id };
}

describe("MCP client manager", () => {
  it("stores the connection records as the backend opened them", async () => {
    const stdio = await connected("stdio");
    expect(stdio.calls[0]).toEqual([
      "mcp_connect_stdio",
      { name: "project", command: "npx", args: ["tsx", "src/index.ts"], cwd: "/p", env: undefined },
    ]);
    expect(stdio.manager.getConnection(stdio.id)).toEqual({
      id: stdio.id, name: "project", projectPath: "/p", connected: true, transportType: "stdio",
    });

    const http = await connected("http");
    expect(http.calls[0]).toEqual(["mcp_connect_http", { url: "http://127.0.0.1:9/mcp", headers: null }]);
    // The backend fell back to Server-Sent Events; the record still says "http".
    expect(http.manager.listConnections()).toEqual([
      { id: "http_abc", name: "remote", connected: true, transportType: "http", url: "http://127.0.0.1:9/mcp", headers: undefined },
    ]);
  });

  it.each([
    { transport: "stdio", method: "notifications/initialized", command: "mcp_send_message", nullId: false, entries: 0 },
    { transport: "http", method: "notifications/initialized", command: "mcp_http_send", nullId: true, entries: 0 },
    { transport: "stdio", method: "tools/list", command: "mcp_send_message", nullId: false, entries: 2 },
    { transport: "http", method: "tools/list", command: "mcp_http_send", nullId: false, entries: 2 },
  ] as const)("$transport $method: sent by $command, $entries traffic entries", async ({ transport, method, command, nullId, entries }) => {
    const { manager, id, calls } = await connected(transport);
    const reply = await manager.sendRequest(id, method);
    const [name, args] = calls[calls.length - 1];
    expect(name).toBe(command);
    expect(args.params).toBeNull();
    if (nullId) expect(args.id).toBeNull();
    else expect(args.id).toMatch(/^\d{13}_[0-9a-z]+$/);
    expect(reply.result).toEqual({ via: transport });

    const log = useTrafficLogStore.getState().entries;
    expect(log).toHaveLength(entries);
    if (entries) {
      const [request, response] = log;
      expect(request).toMatchObject({ direction: "request", method, requestId: args.id, connectionId: id, transportType: transport });
      expect(response).toMatchObject({ direction: "response", method, requestId: args.id, result: { via: transport } });
      expect(Number.isInteger(response.durationMs)).toBe(true);
      // The size of the reply as the shell noted it.
      expect(response.replySize).toEqual({ bytes: JSON.stringify(reply).length, characters: JSON.stringify(reply).length });
      expect(request.projectName).toBe(transport === "stdio" ? "project" : "remote");
      expect(request.projectPath).toBe(transport === "stdio" ? "/p" : undefined);
    }
  });

  it("gives two requests of the same millisecond different ids, even when the random part repeats", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const { manager, id, calls } = await connected("stdio");
    await Promise.all([manager.sendRequest(id, "ping"), manager.sendRequest(id, "ping")]);
    const ids = calls.filter(([c]) => c === "mcp_send_message").map(([, a]) => a.id);
    expect(ids[0]).not.toBe(ids[1]);
  });

  it("returns an error reply instead of throwing, and records it", async () => {
    installShell({
      mcp_connect_stdio: () => "c1",
      mcp_send_message: ({ id }) => ({ jsonrpc: "2.0", id, error: { code: -32601, message: "Method not found" } }),
    });
    const manager = new McpClientManager();
    const id = await manager.connect("s", { type: "stdio", command: "node" });
    const reply = await manager.sendRequest(id, "nope/nothing", {});
    expect(reply.error).toEqual({ code: -32601, message: "Method not found" });
    expect(useTrafficLogStore.getState().entries[1].error).toEqual({ code: -32601, message: "Method not found" });
  });

  it("masks _meta credentials in the log while the server gets them", async () => {
    const { manager, id, calls } = await connected("http");
    const params = { name: "t", arguments: { q: 1 }, _meta: { jwtToken: "jwt-secret", token: "tok-secret", apiKey: "key-secret", other: "kept" } };
    await manager.sendRequest(id, "tools/call", params);
    expect(calls[calls.length - 1][1].params).toEqual(params);
    const logged = useTrafficLogStore.getState().entries[0].params;
    expect(logged).toEqual({
      name: "t",
      arguments: { q: 1 },
      _meta: { jwtToken: MASKED_CREDENTIAL, token: MASKED_CREDENTIAL, apiKey: MASKED_CREDENTIAL, other: "kept" },
    });
    expect(JSON.stringify(useTrafficLogStore.getState().entries)).not.toMatch(/secret/);
  });

  it("masks the credentials a tool call carries in its arguments' _meta", async () => {
    const { manager, id, calls } = await connected("http");
    const params = { name: "t", arguments: { q: 1, _meta: { jwtToken: "jwt-secret", token: "tok-secret", other: "kept" } } };
    await manager.sendRequest(id, "tools/call", params);
    expect(calls[calls.length - 1][1].params).toEqual(params);
    expect(useTrafficLogStore.getState().entries[0].params).toEqual({
      name: "t",
      arguments: { q: 1, _meta: { jwtToken: MASKED_CREDENTIAL, token: MASKED_CREDENTIAL, other: "kept" } },
    });
    expect(JSON.stringify(useTrafficLogStore.getState().entries)).not.toMatch(/secret/);
  });

  it("fails on an unknown id, or outside the shell, before any entry", async () => {
    const { manager, calls } = await connected("stdio");
    const before = calls.length;
    await expect(manager.sendRequest("missing", "tools/list")).rejects.toThrow("Connection not found: missing");
    expect(calls).toHaveLength(before);

    const outside = new McpClientManager();
    delete window.__MARROWDESK__;
    await expect(outside.connect("s", { type: "stdio", command: "node" })).rejects.toThrow(
      /not available - STDIO connections require the desktop app$/,
    );
    await expect(outside.connect("s", { type: "http", url: "http://127.0.0.1:9" })).rejects.toThrow(
      /not available - HTTP connections require the desktop app for CORS bypass$/,
    );
    expect(useTrafficLogStore.getState().entries).toEqual([]);
  });

  it("keeps the request entry without a response when the send fails", async () => {
    installShell({ mcp_connect_stdio: () => "c1", mcp_send_message: fail("Empty response from MCP server (process may have exited)") });
    const manager = new McpClientManager();
    const id = await manager.connect("s", { type: "stdio", command: "node" });
    await expect(manager.sendRequest(id, "tools/list")).rejects.toThrow("Empty response from MCP server (process may have exited)");
    expect(useTrafficLogStore.getState().entries.map((e) => e.direction)).toEqual(["request"]);
  });

  it.each([
    ['HTTP 401: {"error":"invalid_token"}, resource_metadata="http://localhost:1/.well-known/oauth-protected-resource"', true],
    ['HTTP 403: {}, error="insufficient_scope"', true],
    ['HTTP 500: {"error":"server_error"}', false],
    ["HTTP send failed: Connection refused", false],
  ])("tells of an HTTP send refused for its credentials, and fails it all the same: %s", async (text, told) => {
    installShell({ mcp_connect_http: () => ({ connectionId: "http_1", transport: "streamable" }), mcp_http_send: fail(text) });
    const manager = new McpClientManager();
    const refused = vi.fn();
    manager.onCredentialsRefused = refused;
    const id = await manager.connect("s", { type: "http", url: "http://127.0.0.1:9/mcp" });
    await expect(manager.sendRequest(id, "tools/list")).rejects.toThrow(text);
    expect(refused.mock.calls).toEqual(told ? [[id, text]] : []);
  });

  it("propagates a failed connect and stores nothing", async () => {
    installShell({ mcp_connect_http: fail("Failed to connect to MCP server: refused") });
    const manager = new McpClientManager();
    await expect(manager.connect("s", { type: "http", url: "http://127.0.0.1:9" })).rejects.toThrow("Failed to connect to MCP server: refused");
    expect(manager.listConnections()).toEqual([]);
  });

  it("forgets records on disconnect, even when the backend fails, and sends nothing for unknown ids", async () => {
    const http = await connected("http");
    await http.manager.disconnect(http.id);
    expect(http.calls[http.calls.length - 1]).toEqual(["mcp_http_disconnect", { connectionId: "http_abc" }]);
    expect(http.manager.getConnection(http.id)).toBeUndefined();

    const stdio = await connected("stdio");
    await stdio.manager.disconnect(stdio.id);
    expect(stdio.calls[stdio.calls.length - 1]).toEqual(["mcp_disconnect", { connectionId: stdio.id }]);
    const before = stdio.calls.length;
    await stdio.manager.disconnect("unknown");
    expect(stdio.calls).toHaveLength(before);
  });

  it("lets replies of overlapping requests arrive in any order", async () => {
    const first = deferred<unknown>();
    let sends = 0;
    installShell({
      mcp_connect_stdio: () => "c1",
      mcp_send_message: ({ id }) => (++sends === 1 ? first.promise : { id, result: "second" }),
    });
    const manager = new McpClientManager();
    const id = await manager.connect("s", { type: "stdio", command: "node" });
    const a = manager.sendRequest(id, "a");
    const b = await manager.sendRequest(id, "b");
    first.resolve({ result: "first" });
    expect((await a).result).toBe("first");
    expect(b.result).toBe("second");
    const responses = useTrafficLogStore.getState().entries.filter((e) => e.direction === "response");
    expect(responses.map((e) => e.method)).toEqual(["b", "a"]);
  });
});
