import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StudioApi } from "@/lib/api";
import { CONNECT_ABANDONED_TEXT } from "@/lib/api/connection-flow";
import { installProjectBackend } from "./connection-support/fake-project-backend";
import { deferred, fail } from "./support/fake-shell";

const FOLDER = "/home/dev/demo";
const TSX = ["tsx", "src/index.ts"];

let switched = 0;
const countSwitch = () => (switched += 1);

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  switched = 0;
  window.addEventListener("project-switched", countSwitch);
});
afterEach(() => {
  window.removeEventListener("project-switched", countSwitch);
  vi.useRealTimers();
  delete window.__MARROWDESK__;
});

// Runs a flow to its end under the fake clock; answers its error text, or null.
async function settle(flow: Promise<void>): Promise<string | null> {
  const outcome = flow.then(() => null, (error: Error) => error.message);
  await vi.runAllTimersAsync();
  return outcome;
}

describe("connecting a framework project", () => {
  it("reads the environment, starts the widget server, connects, initializes and starts watching", async () => {
    const backend = installProjectBackend();
    const api = new StudioApi();
    const started = Date.now();
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();

    expect(backend.calls.map(([command]) => command)).toEqual([
      "load_project_env", "validate_project", "widgets_start_server", "mcp_connect_stdio",
      "mcp_send_message", "mcp_send_message", "start_file_watcher",
    ]);
    expect(backend.commands("widgets_start_server")[0]).toEqual({ projectPath: FOLDER, widgetsPath: `${FOLDER}/src/widgets`, preferredPort: 3001 });
    expect(backend.commands("mcp_connect_stdio")[0]).toEqual({
      name: "project", command: "npx", args: TSX, cwd: FOLDER,
      env: { FIXTURE_GREETING: "hello", WIDGETS_DEV_MODE: "true", WIDGETS_DEV_PORT: "3001" },
    });
    // 3 s for the widget server, then 2 s for the server before the first "initialize".
    expect(backend.initializeTimes).toEqual([started + 5000]);
    expect(backend.commands("mcp_send_message").map((a) => a.method)).toEqual(["initialize", "notifications/initialized"]);
    expect(localStorage.getItem("zandor_widgets_port")).toBe("3001");
    expect(api.connections.get(FOLDER)).toEqual({
      mcpConnectionId: "conn-1", widgetsPort: 3001, widgetsPid: 4242, projectPath: FOLDER, widgetsPath: `${FOLDER}/src/widgets`,
    });
    expect(api.isConnected()).toBe(true);
    expect(switched).toBe(1);

    // Already connected: only made active, no new connection and no event.
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();
    expect(backend.commands("mcp_connect_stdio")).toHaveLength(1);
    expect(switched).toBe(1);
  });

  it("starts no widget server for a project without widgets", async () => {
    const backend = installProjectBackend({ hasWidgets: false });
    localStorage.setItem("zandor_widgets_port", "4000");
    const api = new StudioApi();
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();
    expect(backend.commands("widgets_start_server")).toEqual([]);
    expect(backend.commands("mcp_connect_stdio")[0].env).toEqual({ FIXTURE_GREETING: "hello" });
    expect(localStorage.getItem("zandor_widgets_port")).toBe("4000");
    expect(api.getWidgetsPort()).toBeNull();
  });

  it("goes on without widgets when the widget server does not start, and still stops it on disconnect", async () => {
    const backend = installProjectBackend({ answers: { widgets_start_server: fail("No available port found starting from 3001") } });
    const api = new StudioApi();
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();
    expect(vi.mocked(console.warn).mock.calls).toContainEqual(["[Studio] Failed to start widget dev server:", "No available port found starting from 3001"]);
    expect(backend.commands("mcp_connect_stdio")[0].env).toEqual({ FIXTURE_GREETING: "hello" });
    expect(api.connections.get(FOLDER)).toMatchObject({ widgetsPort: null, widgetsPid: null, widgetsPath: `${FOLDER}/src/widgets` });
    expect(switched).toBe(1);

    await api.disconnectProject(FOLDER);
    expect(backend.commands("widgets_stop_server")).toEqual([{ projectPath: FOLDER }]);
    expect(backend.commands("stop_file_watcher")).toEqual([{ projectPath: FOLDER }]);
    expect(backend.open.size).toBe(0);
  });

  it.each([
    ["framework project", (api: StudioApi) => api.connectToProject(FOLDER, "npx", TSX), "Failed to initialize MCP connection after 5 attempts: "],
    ["stdio server", (api: StudioApi) => api.connectToStdioServer("echo", "node", ["server.js"]), "Failed to connect to STDIO server after 5 attempts: "],
  ])("tries a %s's initialize five times, 1, 2, 3 and 4 s apart, then disconnects", async (_kind, connect, prefix) => {
    const backend = installProjectBackend({
      hasWidgets: false,
      initialize: (id) => ({ jsonrpc: "2.0", id, error: { code: -32603, message: `refused ${backend.initializeTimes.length}` } }),
    });
    const api = new StudioApi();
    expect(await settle(connect(api))).toBe(`${prefix}refused 5`);
    const gaps = backend.initializeTimes.slice(1).map((t, i) => t - backend.initializeTimes[i]);
    expect(gaps).toEqual([1000, 2000, 3000, 4000]);
    expect(api.connections.size).toBe(0);
    expect(backend.open.size).toBe(0);
    expect(switched).toBe(0);
  });

  it.each([
    ["framework project", (api: StudioApi) => api.connectToProject(FOLDER, "npx", TSX), "Failed to initialize MCP connection after 1 attempt: "],
    ["stdio server", (api: StudioApi) => api.connectToStdioServer("echo", "node", ["server.js"]), "Failed to connect to STDIO server after 1 attempt: "],
  ])("stops asking a %s once its process has ended, with the backend's reason", async (_kind, connect, prefix) => {
    const ended = "MCP server process ended with exit code 1. Last lines of its error output:\nNone of the specified directories are accessible";
    const backend = installProjectBackend({
      hasWidgets: false,
      answers: { mcp_send_message: fail(ended) },
    });
    const api = new StudioApi();
    expect(await settle(connect(api))).toBe(`${prefix}${ended}`);
    expect(backend.commands("mcp_send_message")).toHaveLength(1);
    expect(api.connections.size).toBe(0);
    expect(backend.open.size).toBe(0);
  });

  it("joins a second connect of the same folder to the one under way", async () => {
    const backend = installProjectBackend();
    const api = new StudioApi();
    const first = api.connectToProject(FOLDER, "npx", TSX);
    const second = api.connectToProject(FOLDER, "npx", TSX);
    expect(await settle(Promise.all([first, second]).then(() => {}))).toBeNull();
    expect(backend.commands("mcp_connect_stdio")).toHaveLength(1);
    expect(backend.commands("widgets_start_server")).toHaveLength(1);
    expect(switched).toBe(1);
  });

  it("a connect whose key is disconnected before its spawn answered closes that server; the next connect keeps its own", async () => {
    const slowSpawn = deferred<void>();
    const backend = installProjectBackend({ spawnGate: (n) => (n === 1 ? slowSpawn.promise : undefined) });
    const api = new StudioApi();
    const first = api.connectToStdioServer("echo", "node", ["server.js"]);
    await vi.advanceTimersByTimeAsync(0);
    await api.disconnectProject("stdio://echo");
    const second = api.connectToStdioServer("echo", "node", ["server.js"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(api.connections.get("stdio://echo")?.mcpConnectionId).toBe("conn-2");

    slowSpawn.resolve();
    const outcomes = await settle(Promise.allSettled([first, second]).then(() => {}));
    expect(outcomes).toBeNull();
    expect(api.connections.get("stdio://echo")?.mcpConnectionId).toBe("conn-2");
    expect(backend.commands("mcp_disconnect")).toEqual([{ connectionId: "conn-1" }]);
    expect([...backend.open]).toEqual(["conn-2"]);
    expect(api.manager.listConnections().map((c) => c.id)).toEqual(["conn-2"]);
    await expect(first).rejects.toThrow(CONNECT_ABANDONED_TEXT);
    await expect(second).resolves.toBeUndefined();
  });
});

describe("a server that never answers", () => {
  it("reports each attempt, and a disconnect while it connects ends the attempt and its server at once", async () => {
    const silent = deferred<unknown>();
    const backend = installProjectBackend({ initialize: () => silent.promise });
    const api = new StudioApi();
    const attempts: Array<[string, number, number]> = [];
    const stop = api.onConnectAttempt((...seen) => attempts.push(seen));
    const failing = api.connectToStdioServer("silent", "node", ["silent.js"]).then(() => null, (error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(2000);
    expect(attempts).toEqual([["stdio://silent", 0, 5], ["stdio://silent", 1, 5]]);
    expect(api.isConnectedTo("stdio://silent")).toBe(true);

    await api.disconnectProject("stdio://silent");
    expect(backend.commands("mcp_disconnect")).toEqual([{ connectionId: "conn-1" }]);
    expect(backend.open.size).toBe(0);
    // The pending "initialize" fails as the server goes; no second attempt is made.
    silent.reject("Empty response from MCP server (process may have exited)");
    expect(await settle(failing.then(() => {}))).toBeNull();
    expect(await failing).toBe(CONNECT_ABANDONED_TEXT);
    expect(backend.initializeTimes).toHaveLength(1);
    expect(attempts.at(-1)).toEqual(["stdio://silent", 1, 5]);
    expect(backend.commands("mcp_disconnect")).toHaveLength(1);
    stop();
  });
});

describe("a server that ends once connected", () => {
  const ENDED = "MCP server process ended with exit code 3. Last lines of its error output:\nFatal: the database went away";

  it("is disconnected on the backend's event or a call's error, once, with its watcher and widget server stopped", async () => {
    const ended = new Set<string>();
    const backend = installProjectBackend({
      answers: {
        mcp_send_message: ({ connectionId, id }) => {
          if (ended.has(connectionId as string)) throw ENDED;
          return { jsonrpc: "2.0", id, result: {} };
        },
      },
    });
    const api = new StudioApi();
    const told: Array<[string, string]> = [];
    api.onServerEnded((key, message) => told.push([key, message]));
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();

    backend.emit("mcp-server-ended", { connectionId: "conn-1", message: ENDED });
    backend.emit("mcp-server-ended", { connectionId: "conn-1", message: ENDED });
    await vi.runAllTimersAsync();
    expect(told).toEqual([[FOLDER, ENDED]]);
    expect(api.isConnectedTo(FOLDER)).toBe(false);
    expect(backend.commands("mcp_disconnect")).toEqual([{ connectionId: "conn-1" }]);
    expect(backend.commands("stop_file_watcher")).toHaveLength(1);
    expect(backend.commands("widgets_stop_server")).toHaveLength(1);

    // Connected again, the server ends under a call: the call fails with the text, and the event
    // that follows changes nothing more.
    expect(await settle(api.connectToStdioServer("echo", "node", ["server.js"]))).toBeNull();
    ended.add("conn-2");
    expect(await settle(api.callToolOnProject("stdio://echo", "t", {}).then(() => {}))).toBe(ENDED);
    backend.emit("mcp-server-ended", { connectionId: "conn-2", message: ENDED });
    await vi.runAllTimersAsync();
    expect(backend.commands("mcp_disconnect")).toEqual([{ connectionId: "conn-1" }, { connectionId: "conn-2" }]);
    expect(told).toEqual([[FOLDER, ENDED], ["stdio://echo", ENDED]]);
    expect(api.getConnectedProjects()).toEqual([]);
  });

  it("fails the connect when it ends during the handshake, and leaves the listeners alone", async () => {
    const backend: ReturnType<typeof installProjectBackend> = installProjectBackend({
      hasWidgets: false,
      initialize: (id) => {
        backend.emit("mcp-server-ended", { connectionId: "conn-1", message: ENDED });
        return { jsonrpc: "2.0", id, result: {} };
      },
    });
    const api = new StudioApi();
    const told: string[] = [];
    api.onServerEnded((key) => told.push(key));
    expect(await settle(api.connectToStdioServer("echo", "node", ["server.js"]))).toBe(`Failed to connect to STDIO server after 1 attempt: ${ENDED}`);
    expect(told).toEqual([]);
    expect(api.connections.size).toBe(0);
    expect(backend.open.size).toBe(0);
    expect(switched).toBe(0);
  });
});

describe("servers, keys and the active project", () => {
  it("keys stdio servers by name, moves the active key on disconnect and clears the stored port at the end", async () => {
    const backend = installProjectBackend();
    const api = new StudioApi();
    expect(await settle(api.connectToStdioServer("echo", "node", ["a.js"]))).toBeNull();
    expect(backend.commands("mcp_connect_stdio")[0]).toEqual({ name: "echo", command: "node", args: ["a.js"], cwd: undefined, env: {} });
    expect(await settle(api.connectToProject(FOLDER, "npx", TSX))).toBeNull();
    expect(await settle(api.connectToStdioServer("echo", "node", ["other.js"]))).toBeNull();
    expect(backend.commands("mcp_connect_stdio")).toHaveLength(2);
    expect(api.getConnectedProjects()).toEqual(["stdio://echo", FOLDER]);
    expect(api.activeProjectPath).toBe("stdio://echo");

    api.setActiveProject(FOLDER);
    expect(localStorage.getItem("zandor_widgets_port")).toBe("3001");
    await api.disconnect();
    expect(api.activeProjectPath).toBe("stdio://echo");
    expect(localStorage.getItem("zandor_widgets_port")).toBe("3001");
    await api.disconnectAll();
    expect(api.activeProjectPath).toBeNull();
    expect(api.currentConnectionId).toBeNull();
    expect(localStorage.getItem("zandor_widgets_port")).toBeNull();
    expect(backend.open.size).toBe(0);
  });

  it.each([
    ["http://127.0.0.1:8123/mcp?session=1#top", "http://127.0.0.1:8123"],
    ["https://mcp.example.test/", "https://mcp.example.test"],
    ["https://mcp.example.test:8443/a/b/", "https://mcp.example.test:8443"],
    ["not a url", null],
  ])("the HTTP base address of %s is %s", async (url, base) => {
    installProjectBackend({ answers: { mcp_connect_http: () => ({ connectionId: "http_1", transport: "streamable-http" }) } });
    const api = new StudioApi();
    expect(api.getCurrentMcpHttpBaseUrl()).toBeNull();
    await api.connectToHttpServer("remote", url);
    expect(api.activeProjectPath).toBe("http://remote");
    expect(api.getCurrentMcpHttpBaseUrl()).toBe(base);
  });

  it("has no HTTP base address for an active stdio server", async () => {
    installProjectBackend();
    const api = new StudioApi();
    expect(await settle(api.connectToStdioServer("echo", "node"))).toBeNull();
    expect(api.getCurrentMcpHttpBaseUrl()).toBeNull();
  });

  it("refuses project and stdio connections outside the desktop shell", async () => {
    const api = new StudioApi();
    await expect(api.connectToProject(FOLDER)).rejects.toThrow(
      "MCP connections require the desktop app. Please run Marrowdesk as a desktop application.");
    await expect(api.connectToStdioServer("echo", "node")).rejects.toThrow("STDIO connections require the desktop app.");
    expect(await api.checkForWidgets(FOLDER)).toBeNull();
  });
});
