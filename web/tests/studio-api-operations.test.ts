import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HEALTH_HEAD_CHARACTERS, StudioApi, UnreadableHealth } from "@/lib/api";
import { installShell } from "./support/fake-shell";

// The MCP operations over HTTP connections of the fake shell, whose servers answer from `replies`.

type Reply = Record<string, unknown> | (() => never);
let replies: Record<string, Record<string, Reply>>;
let sent: Array<{ connectionId: string; method: string; params: unknown }>;

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  replies = {};
  sent = [];
  installShell({
    mcp_connect_http: ({ url }) => ({ connectionId: `http_${url}`, transport: "streamable-http" }),
    mcp_http_send: ({ connectionId, method, params }) => {
      sent.push({ connectionId: connectionId as string, method: method as string, params });
      const reply = replies[connectionId as string]?.[method as string] ?? { result: {} };
      return typeof reply === "function" ? reply() : reply;
    },
  });
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

// A connected api with one server per key; a server's connection id is "http_" and its key.
async function connected(...keys: string[]) {
  const api = new StudioApi();
  for (const key of keys) await api.connectToHttpServer(key, key, undefined, key);
  return api;
}

const lastParams = () => sent[sent.length - 1].params as Record<string, unknown>;

describe("tool calls", () => {
  it.each([
    [undefined, undefined, undefined],
    ["jwt-1", undefined, { jwtToken: "jwt-1", token: "jwt-1" }],
    [undefined, "key-1", { apiKey: "key-1" }],
    ["jwt-1", "key-1", { jwtToken: "jwt-1", token: "jwt-1", apiKey: "key-1" }],
  ])("with token %s and key %s sends _meta %o", async (jwt, key, meta) => {
    const api = await connected("/p/alpha");
    await api.callTool("whoami", { a: 1 }, jwt, key);
    const expected = meta ? { a: 1, _meta: meta } : { a: 1 };
    expect(lastParams()).toEqual({ name: "whoami", arguments: expected });
    await api.callToolOnProject("/p/alpha", "whoami", { a: 1 }, jwt, key);
    expect(lastParams()).toEqual({ name: "whoami", arguments: expected });
  });

  it.each([
    [undefined, {}],
    [0, { ttl: 0 }],
    [60000, { ttl: 60000 }],
  ])("as a task with ttl %s sends task %o", async (ttl, task) => {
    const api = await connected("/p/alpha");
    replies["http_/p/alpha"] = { "tools/call": { result: { task: { taskId: "t1", status: "working" } } } };
    expect(await api.callToolAsTask("count_slowly", {}, { ttl, jwtToken: "jwt-1" })).toEqual({ task: { taskId: "t1", status: "working" } });
    expect(lastParams()).toEqual({ name: "count_slowly", arguments: { _meta: { jwtToken: "jwt-1", token: "jwt-1" } }, task });
  });

  it.each([
    [{ task: { taskId: "t1" } }, { task: { taskId: "t1" } }],
    [{ taskId: "t2", status: "working" }, { task: { taskId: "t2", status: "working" } }],
    [{}, "MCP server returned an empty response for task creation"],
    [null, "MCP server returned an empty response for task creation"],
    [{ task: { taskId: 7 } }, 'MCP server returned unexpected task response shape. Got: {"task":{"taskId":7}}'],
    [{ note: "x".repeat(300) }, `MCP server returned unexpected task response shape. Got: ${`{"note":"${"x".repeat(300)}"}`.slice(0, 200)}`],
  ])("a task creation result %j gives %j", async (result, expected) => {
    const api = await connected("/p/alpha");
    replies["http_/p/alpha"] = { "tools/call": { result } };
    const outcome = api.callToolAsTask("count_slowly", {});
    if (typeof expected === "string") await expect(outcome).rejects.toThrow(expected);
    else await expect(outcome).resolves.toEqual(expected);
  });

  it("follows tasks on the active connection or on a named project", async () => {
    const api = await connected("/p/alpha", "/p/beta");
    await api.getTask("t1");
    await api.getTaskResult("t1", "/p/alpha");
    await api.cancelTask("t1", "/p/beta");
    await api.listTasks(undefined, "next");
    await api.listTasks("/p/alpha");
    expect(sent.map((s) => [s.connectionId, s.method, s.params])).toEqual([
      ["http_/p/beta", "tasks/get", { taskId: "t1" }],
      ["http_/p/alpha", "tasks/result", { taskId: "t1" }],
      ["http_/p/beta", "tasks/cancel", { taskId: "t1" }],
      ["http_/p/beta", "tasks/list", { cursor: "next" }],
      ["http_/p/alpha", "tasks/list", {}],
    ]);
  });

  it("fails with the server's message on an error reply, except for ping", async () => {
    const api = await connected("/p/alpha");
    replies["http_/p/alpha"] = { "tools/call": { error: { code: -32602, message: "Unknown tool: nope" } }, ping: { error: { code: -1, message: "no" } } };
    await expect(api.callTool("nope", {})).rejects.toThrow("Unknown tool: nope");
    expect(await api.ping()).toBeUndefined();
    expect(await api.checkConnection()).toEqual({ connected: false, error: "no" });
  });
});

describe("without a connection", () => {
  it.each([
    ["callTool", (api: StudioApi) => api.callTool("t", {}), "Not connected to MCP server"],
    ["callToolOnProject", (api: StudioApi) => api.callToolOnProject("/p/none", "t", {}), "Not connected to project: /p/none"],
    ["callToolAsTask", (api: StudioApi) => api.callToolAsTask("t", {}), "Not connected to MCP server"],
    ["callToolAsTask on a project", (api: StudioApi) => api.callToolAsTask("t", {}, { projectPath: "/p/none" }), "Not connected to project: /p/none"],
    ["getTask on a project", (api: StudioApi) => api.getTask("t1", "/p/none"), "Not connected to project: /p/none"],
    ["listTasks on a project", (api: StudioApi) => api.listTasks("/p/none"), "Not connected to project: /p/none"],
    ["getResource", (api: StudioApi) => api.getResource("ui://x"), "Not connected to MCP server"],
    ["executePromptOnProject", (api: StudioApi) => api.executePromptOnProject("/p/none", "p", {}), "Not connected to project: /p/none"],
    ["ping", (api: StudioApi) => api.ping(), "Not connected to MCP server"],
  ])("%s fails", async (_name, call, text) => {
    await expect(call(new StudioApi())).rejects.toThrow(text);
    expect(sent).toEqual([]);
  });

  it("the listings answer empty lists", async () => {
    const api = new StudioApi();
    expect(await api.listTools()).toEqual({ tools: [], error: "Not connected" });
    expect(await api.getTools()).toEqual({ tools: [] });
    expect(await api.getResources()).toEqual({ resources: [] });
    expect(await api.getPrompts({ mode: "all" })).toEqual({ prompts: [] });
    expect(await api.listTasks()).toEqual({ tasks: [] });
    expect(await api.getRoots()).toEqual({ roots: [] });
    expect(await api.getWidgetExamples()).toEqual({ widgets: [] });
    expect(await api.checkConnection()).toEqual({ connected: false, error: "Not connected to any MCP server" });
    expect(await api.getHealth()).toEqual({ status: "ok", mode: "desktop", connected: false, projectPath: null, checks: [] });
    expect(await api.getHealthForProject("/p/none")).toEqual({ status: "disconnected", checks: [] });
  });
});

describe("all projects", () => {
  it("tags each project's items, names projects by their last segment and skips a failing project", async () => {
    const api = await connected("/p/alpha", "C:\\work\\beta", "broken", "/p/trailing/");
    replies["http_/p/alpha"] = {
      "tools/list": { result: { tools: [{ name: "whoami" }] } },
      "resources/list": { result: { resources: [{ uri: "ui://a" }] } },
      "prompts/list": { error: { code: -1, message: "no prompts" } },
    };
    replies["http_C:\\work\\beta"] = {
      "tools/list": { result: { tools: [{ name: "echo" }] } },
      "prompts/list": { result: { prompts: [{ name: "greet" }] } },
    };
    replies.http_broken = { "tools/list": () => { throw "Timeout waiting for response to 'tools/list'"; } };
    replies["http_/p/trailing/"] = { "tools/list": { result: { tools: [{ name: "last" }] } } };
    api.connections.get("/p/alpha")!.widgetsPort = 3001;

    expect((await api.getTools({ mode: "all" })).tools).toEqual([
      { name: "whoami", projectId: "/p/alpha", projectPath: "/p/alpha", projectName: "alpha", widgetsPort: 3001 },
      { name: "echo", projectId: "C:\\work\\beta", projectPath: "C:\\work\\beta", projectName: "beta" },
      { name: "last", projectId: "/p/trailing/", projectPath: "/p/trailing/", projectName: "Unknown" },
    ]);
    expect(vi.mocked(console.warn).mock.calls).toContainEqual(["[API] Failed to get tools from broken:", "Timeout waiting for response to 'tools/list'"]);
    expect((await api.getResourcesFromAllProjects()).resources).toEqual([
      { uri: "ui://a", projectId: "/p/alpha", projectName: "alpha", widgetsPort: 3001 },
    ]);
    expect((await api.getPromptsFromAllProjects()).prompts).toEqual([{ name: "greet", projectId: "C:\\work\\beta", projectName: "beta" }]);
  });

  it("gathers widget examples, keeping an empty project name and a null port", async () => {
    const api = await connected("/p/alpha", "/p/trailing/");
    replies["http_/p/alpha"] = { "tools/call": { result: { widgets: [{ uri: "ui://widget/greeting.html" }] } } };
    replies["http_/p/trailing/"] = { "tools/call": { result: { widgets: [{ uri: "ui://widget/other.html" }] } } };
    expect((await api.getWidgetExamples()).widgets).toEqual([
      { uri: "ui://widget/greeting.html", projectId: "/p/alpha", projectName: "alpha", widgetsPort: null },
      { uri: "ui://widget/other.html", projectId: "/p/trailing/", projectName: "", widgetsPort: null },
    ]);
    expect(sent.every((s) => s.method === "tools/call" && JSON.stringify(s.params) === '{"name":"get_widget_examples","arguments":{}}')).toBe(true);
  });
});

describe("health", () => {
  const health = (text: unknown) => ({ result: { contents: [{ uri: "health://checks", text }] } });

  it.each([
    ["a JSON record", health('{"status":"healthy","checks":[{"name":"db"}]}'), { status: "healthy", checks: [{ name: "db" }] }, false],
    ["an error reply", { error: { code: -1, message: "Unknown resource" } }, "fallback", false],
    ["a result without text", health(""), "fallback", false],
  ])("%s gives the record or the fallback", async (_case, reply, expected, warned) => {
    const api = await connected("/p/alpha");
    replies["http_/p/alpha"] = { "resources/read": reply };
    const active = { status: "ok", mode: "desktop", connected: true, projectPath: "/p/alpha", checks: [] };
    expect(await api.getHealth()).toEqual(expected === "fallback" ? active : expected);
    expect(await api.getHealthForProject("/p/alpha")).toEqual(expected === "fallback" ? { status: "ok", connected: true, checks: [] } : expected);
    expect(vi.mocked(console.warn).mock.calls.length > 0).toBe(warned);
    expect(sent[0].params).toEqual({ uri: "health://checks" });
  });

  // Not JSON, or not the shape the page reads: the record is said to be unreadable, with why and its head.
  it.each([
    ["text that is not JSON", "up and running", /^It is not JSON: /],
    ["a list", "[1,2]", /^It is a list, not an object with a list of checks$/],
    ["a number", "42", /^It is a number, not an object with a list of checks$/],
    ["null", "null", /^It is null, not an object with a list of checks$/],
    ["a record without checks", '{"status":"ok"}', /^It has no list of checks \("checks"\)$/],
    ["checks that are a text", '{"checks":"all fine"}', /^Its checks \("checks"\) are a text, not a list$/],
    ["checks that are an object", '{"checks":{"db":"up"}}', /^Its checks \("checks"\) are an object, not a list$/],
  ])("%s reads as a record that cannot be read", async (_case, text, reason) => {
    const api = await connected("/p/alpha");
    replies["http_/p/alpha"] = { "resources/read": health(text) };
    for (const health of [await api.getHealth(), await api.getHealthForProject("/p/alpha")]) {
      expect(health).toBeInstanceOf(UnreadableHealth);
      const { reason: why, head, characters } = health as UnreadableHealth;
      expect([why, head, characters]).toEqual([expect.stringMatching(reason), text, text.length]);
    }
    expect(vi.mocked(console.warn).mock.calls.length).toBe(1);
  });

  it("states the head of a long unreadable record, and answers a text read before with the record read then", async () => {
    const api = await connected("/p/alpha");
    const long = `<html>${"x".repeat(20000)}`;
    replies["http_/p/alpha"] = { "resources/read": health(long) };
    const first = (await api.getHealth()) as UnreadableHealth;
    expect([first.head.length, first.characters, first.head.startsWith("<html>")]).toEqual([HEALTH_HEAD_CHARACTERS, long.length, true]);
    expect(await api.getHealth()).toBe(first);

    const record = '{"checks":[{"name":"db","status":"up"}]}';
    replies["http_/p/alpha"] = { "resources/read": health(record) };
    const parse = vi.spyOn(JSON, "parse");
    const read = await api.getHealth();
    const parsedRecord = () => parse.mock.calls.filter(([text]) => text === record).length;
    expect(parsedRecord()).toBe(1);
    expect(await api.getHealth()).toBe(read);
    expect(parsedRecord()).toBe(1);
    replies["http_/p/alpha"] = { "resources/read": health('{"checks":[]}') };
    expect(await api.getHealth()).toEqual({ checks: [] });
    parse.mockRestore();
  });
});
