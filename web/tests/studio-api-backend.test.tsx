import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { HotReloadHandler } from "@/components/hot-reload/hot-reload-handler";
import { OAuthDiscoveryListener } from "@/components/oauth-discovery-listener";
import { addProject, installConnectionApi, toggleTabConnection, watchEndedServers } from "@/components/project-shell";
import { api, StudioApi } from "@/lib/api";
import { useReloadCards, type ReloadStatus } from "@/lib/hot-reload/reload-cards";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores";
import { installBackendShell, SOURCE_DIR, type BackendShell } from "./support/backend-shell";
import { scaled } from "./support/time-scale";

// The connection flow, hot reload and OAuth discovery against the real command table, with the
// fixture framework project (copied, since the tests edit it) and the reference server.

const FIXTURE = path.join(SOURCE_DIR, "tests/fixtures/framework_project");
const SERVER = path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
const TSX = ["tsx", "src/index.ts"];
const LONG = { timeout: scaled(60_000), interval: 50 };

let project: string;
let backend: BackendShell;

beforeAll(() => {
  const parent = mkdtempSync(path.join(tmpdir(), "md-connect-"));
  project = path.join(parent, "demo");
  cpSync(FIXTURE, project, { recursive: true, verbatimSymlinks: true });
  rmSync(path.join(project, "node_modules"));
  symlinkSync(path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules"), path.join(project, "node_modules"));
});
afterAll(() => rmSync(path.dirname(project), { recursive: true, force: true }));

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  // A short watcher debounce, so that two edits reach the interface as two changes.
  backend = installBackendShell({ MARROWDESK_FILE_WATCH_DEBOUNCE_MS: "50" });
});
afterEach(async () => {
  cleanup();
  await api.disconnectAll();
  await waitFor(() => expect(serverGroups()).toEqual([]), LONG);
  useReloadCards.setState({ cards: [] });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  await backend.stop();
});

// The process groups of the project's servers: processes whose working folder is the project.
function serverGroups(): number[] {
  const groups = new Set<number>();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (readlinkSync(`/proc/${pid}/cwd`) !== project) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      groups.add(Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]));
    } catch {
      // The process ended while it was read.
    }
  }
  return [...groups];
}

const isRunning = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

interface WhoAmI {
  pid: number;
  widgetsDevMode: string | null;
  widgetsDevPort: string | null;
  fixtureGreeting: string | null;
}

async function whoami(): Promise<WhoAmI> {
  const result = await api.callToolOnProject(project, "whoami", {});
  return result.structuredContent as WhoAmI;
}

function openTab() {
  const tabs = useProjectTabStore.getState();
  const id = tabs.addTab({ name: "demo", path: project, connectionType: "zandor", hasWidgets: true, widgetsPort: 3001, mcpServerPath: project, lastConnected: "" });
  tabs.updateTabConnection(id, { isConnected: true });
  return id;
}

const edit = (line: string) => appendFileSync(path.join(project, "src/index.ts"), `\n// ${line}\n`);

describe("connecting projects through the real backend", () => {
  it("connects the fixture project with its environment file and widget server, and passes its OAuth announcement to the tab", async () => {
    render(<OAuthDiscoveryListener />);
    openTab();
    await api.connectToProject(project, "npx", TSX);

    const me = await whoami();
    expect(me.fixtureGreeting).toBe("hello from the project env file");
    expect(me.widgetsDevMode).toBe("true");
    const port = api.getWidgetsPort(project);
    expect(me.widgetsDevPort).toBe(String(port));
    expect(localStorage.getItem("zandor_widgets_port")).toBe(String(port));
    const page = await fetch(`http://127.0.0.1:${port}/greeting`);
    expect(page.status).toBe(200);

    await waitFor(() => expect(useProjectTabStore.getState().getTabByProjectPath(project)?.auth.oauthDiscovery?.port).toBe(4100), LONG);
    expect((await api.getHealthForProject(project)) as { status: string }).toMatchObject({ status: "healthy" });
  }, scaled(90_000));

  it("reloads an edited project on a new server process and ends the old one", async () => {
    const statuses: ReloadStatus[] = [];
    const unsubscribe = useReloadCards.subscribe((s) => {
      const status = s.cards[0]?.status;
      if (status && statuses[statuses.length - 1] !== status) statuses.push(status);
    });
    render(<HotReloadHandler />);
    openTab();
    await api.connectToProject(project, "npx", TSX);
    const before = await whoami();

    edit("first change");
    expect(await screen.findByText("Files Changed", {}, LONG)).toBeTruthy();
    expect(await screen.findByText("Reloading...", {}, LONG)).toBeTruthy();
    expect(await screen.findByText("Reloaded", {}, LONG)).toBeTruthy();
    unsubscribe();
    expect(statuses).toEqual(["pending", "reloading", "success"]);

    const after = await whoami();
    expect(after.pid).not.toBe(before.pid);
    await waitFor(() => expect(isRunning(before.pid)).toBe(false), LONG);
    expect(serverGroups()).toHaveLength(1);
  }, scaled(120_000));

  it("leaves one server running after two edits in a row", async () => {
    const shown = new Set<number>();
    const unsubscribe = useReloadCards.subscribe((s) => s.cards.forEach((c) => shown.add(c.serial)));
    render(<HotReloadHandler />);
    openTab();
    await api.connectToProject(project, "npx", TSX);

    edit("second change");
    await waitFor(() => expect(shown.size).toBe(1), LONG);
    edit("third change");
    await waitFor(() => expect(shown.size).toBe(2), LONG);
    await waitFor(() => expect(useReloadCards.getState().cards[0]?.status).toBe("success"), { ...LONG, timeout: scaled(90_000) });
    unsubscribe();

    expect(api.manager.listConnections()).toHaveLength(1);
    await waitFor(() => expect(serverGroups()).toHaveLength(1), LONG);
    expect((await whoami()).pid).toBeGreaterThan(0);
  }, scaled(180_000));

  it("gives up on a server that exits at once with the backend's own text", async () => {
    const failure = await api.connectToStdioServer("quits", "node", ["-e", "0"]).then(() => null, (e: Error) => e.message);
    expect(failure).toMatch(/^Failed to connect to STDIO server after 1 attempt: MCP server process ended with exit code 0\b/);
    expect(api.isConnectedTo("stdio://quits")).toBe(false);
    expect(api.manager.listConnections()).toEqual([]);
  }, scaled(60_000));

  it("lists the reference server's tools and falls back for its health", async () => {
    await api.connectToStdioServer("everything", "node", [SERVER]);
    const tools = (await api.getTools()).tools.map((t) => t.name);
    expect(tools).toContain("echo");
    const all = (await api.getTools({ mode: "all" })).tools;
    expect(all.find((t) => t.name === "echo")).toMatchObject({ projectId: "stdio://everything", projectName: "everything" });
    expect(await api.getHealth()).toMatchObject({ status: "ok", mode: "desktop", connected: true, projectPath: "stdio://everything" });
  }, scaled(60_000));
});

describe("a connected stdio server that ends", () => {
  const ENDS = path.join(SOURCE_DIR, "tests/fixtures/stdio/ends_after_initialize.js");
  const record: ProjectRecord = {
    name: "ends", path: "stdio://ends", connectionType: "stdio", command: "node", args: [ENDS],
    hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "",
  };
  const ENDED = /^MCP server process ended with exit code 3\. Last lines of its error output:\nFatal: the database went away/;
  const tab = () => useProjectTabStore.getState().tabs[0];
  let flows: StudioApi;
  let stopMarking: () => void;

  beforeEach(() => {
    flows = new StudioApi();
    installConnectionApi(flows);
    stopMarking = watchEndedServers();
  });
  afterEach(async () => {
    stopMarking();
    await flows.disconnectAll();
    installConnectionApi(api);
  });

  async function connected(): Promise<number> {
    await addProject(record);
    expect(tab()).toMatchObject({ isConnected: true, isConnecting: false, connectionError: null });
    expect(useStudioStore.getState().connection.status).toBe("connected");
    return flows.manager.listConnections().length;
  }

  it("a call's error disconnects the tab with the server's text, and Connect starts a new server", async () => {
    expect(await connected()).toBe(1);
    const failure = await flows.callToolOnProject(record.path, "anything", {}).then(() => null, (e: Error) => e.message);
    expect(failure).toMatch(ENDED);
    await waitFor(() => expect(tab()).toMatchObject({ isConnected: false, isConnecting: false, connectionError: failure }), LONG);
    expect(useStudioStore.getState().connection).toMatchObject({ connected: false, status: "disconnected" });
    expect(flows.isConnectedTo(record.path)).toBe(false);
    expect(flows.manager.listConnections()).toEqual([]);

    await toggleTabConnection(tab().id);
    expect(tab()).toMatchObject({ isConnected: true, connectionError: null });
    expect(flows.manager.listConnections()).toHaveLength(1);
    expect(backend.events.filter((e) => e.event === "mcp-server-ended")).toHaveLength(1);
  }, 60_000);

  it("the backend's event disconnects the tab when no call is waiting", async () => {
    await connected();
    // A notification waits for no reply: only the backend's event tells of the end.
    await flows.manager.sendRequest(flows.connections.get(record.path)!.mcpConnectionId, "notifications/roots/list_changed", {});
    await waitFor(() => expect(tab()).toMatchObject({ isConnected: false, connectionError: expect.stringMatching(ENDED) }), LONG);
    expect(flows.isConnectedTo(record.path)).toBe(false);
    expect(useStudioStore.getState().connection.status).toBe("disconnected");
  }, 60_000);
});
