import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HotReloadHandler } from "@/components/hot-reload/hot-reload-handler";
import { api } from "@/lib/api";
import { cancelPendingReloads } from "@/lib/hot-reload/project-reloader";
import { useReloadCards } from "@/lib/hot-reload/reload-cards";
import { cleanupHotReload, initHotReloadListener, onProjectFilesChanged, stopWatching } from "@/lib/hot-reload/source-watching";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores/project-tabs";
import { useStudioStore } from "@/lib/stores/studio-store";
import { installProjectBackend } from "./connection-support/fake-project-backend";

const FOLDER = "/home/dev/demo";
const change = (changedFiles: string[], timestamp = 1_700_000_000, projectPath = FOLDER) => ({ projectPath, changedFiles, timestamp });

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
});
afterEach(async () => {
  cleanup();
  cleanupHotReload();
  cancelPendingReloads();
  await api.disconnectAll();
  useReloadCards.setState({ cards: [] });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  vi.useRealTimers();
  delete window.__MARROWDESK__;
});

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

// The project connected through the api, with a connected tab.
async function connectedProject() {
  const flow = api.connectToProject(FOLDER, "npx", ["tsx", "src/index.ts"]);
  await vi.runAllTimersAsync();
  await flow;
  const record: ProjectRecord = {
    name: "demo", path: FOLDER, connectionType: "zandor", hasWidgets: false, widgetsPort: 3001, mcpServerPath: FOLDER, lastConnected: "",
  };
  const tabId = useProjectTabStore.getState().addTab(record);
  useProjectTabStore.getState().updateTabConnection(tabId, { isConnected: true });
  return tabId;
}

const cardTitles = () => useReloadCards.getState().cards.map((c) => c.status);

describe("source watching", () => {
  it("debounces a project's changes to one callback with the last payload, and a stop cancels it", async () => {
    const { emit } = installProjectBackend();
    const seen: unknown[] = [];
    onProjectFilesChanged(FOLDER, (payload) => seen.push({ ...payload, at: Date.now() }));
    await initHotReloadListener();
    const start = Date.now();
    for (const file of ["a.ts", "b.ts", "c.ts"]) {
      emit("mcp-file-changed", change([file]));
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(200);
    expect(seen).toEqual([{ ...change(["c.ts"]), at: start + 100 + 100 }]);

    emit("mcp-file-changed", change(["d.ts"]));
    expect(await stopWatching(FOLDER)).toBe(true);
    emit("mcp-file-changed", change(["e.ts"], 1, "/elsewhere"));
    await vi.advanceTimersByTimeAsync(500);
    expect(seen).toHaveLength(1);
  });
});

describe("hot reload", () => {
  it("reloads once, 600 ms after the last of three changes, and shows the card's progress", async () => {
    const backend = installProjectBackend({ hasWidgets: false });
    await connectedProject();
    render(<HotReloadHandler />);
    await advance(0);

    backend.emit("mcp-file-changed", change(["src/x.ts"], 1, "/not/open"));
    const started = Date.now();
    for (const file of ["src/a.ts", "src/b.ts", "C:\\demo\\src\\tools.ts"]) {
      backend.emit("mcp-file-changed", change([file]));
      await advance(50);
    }
    const last = started + 100;
    await advance(50);
    expect(screen.getByText("Files Changed")).toBeTruthy();
    expect(screen.getByText("tools.ts")).toBeTruthy();
    expect(cardTitles()).toEqual(["pending"]);

    await advance(last + 599 - Date.now());
    expect(backend.timesOf("mcp_disconnect")).toEqual([]);
    await advance(1);
    expect(backend.timesOf("mcp_disconnect")).toEqual([last + 600]);
    expect(screen.getByText("Reloading...")).toBeTruthy();

    await advance(2000);
    expect(screen.getByText("Reloaded")).toBeTruthy();
    expect(backend.commands("mcp_connect_stdio")).toHaveLength(2);
    expect(useStudioStore.getState().connection).toEqual({ connected: true, status: "connected" });
    await advance(3000);
    expect(screen.queryByText("Reloaded")).toBeNull();
  });

  it("runs one follow-up for saves during a reload, leaves one connection and refreshes the tab's widget port", async () => {
    const ports = [3001, 3002, 3003];
    const backend = installProjectBackend({
      answers: { widgets_start_server: ({ projectPath }) => ({ pid: 1, port: ports.shift(), project_path: projectPath }) },
    });
    const tabId = await connectedProject();
    render(<HotReloadHandler />);
    await advance(0);

    backend.emit("mcp-file-changed", change(["src/a.ts"], 10));
    await advance(600);
    expect(cardTitles()).toEqual(["reloading"]);
    backend.emit("mcp-file-changed", change(["src/b.ts", "src/c.ts"], 11));
    await advance(100);
    backend.emit("mcp-file-changed", change(["src/d.ts", "src/e.ts"], 12));
    await advance(100);
    expect(cardTitles()).toEqual(["pending"]);
    expect(screen.getByText("2 files changed")).toBeTruthy();
    expect(useReloadCards.getState().cards[0].id).toBe(`${FOLDER}-12`);

    await vi.runAllTimersAsync();
    // The first connect and two reloads, the second after the first has finished.
    const steps = backend.calls.map(([command]) => command).filter((c) => /^(mcp_connect_stdio|mcp_disconnect|start_file_watcher)$/.test(c));
    expect(steps).toEqual([
      "mcp_connect_stdio", "start_file_watcher",
      "mcp_disconnect", "mcp_connect_stdio", "start_file_watcher",
      "mcp_disconnect", "mcp_connect_stdio", "start_file_watcher",
    ]);
    expect(vi.mocked(console.error).mock.calls.flat()).not.toContain("[HotReload] Reload failed:");
    expect(backend.open.size).toBe(1);
    expect(api.manager.listConnections()).toHaveLength(1);
    expect(useProjectTabStore.getState().tabs.find((t) => t.id === tabId)!.project.widgetsPort).toBe(3003);
  });

  it("shows a failed reload with its error and reloads again at once on Retry", async () => {
    let refuse = false;
    const backend = installProjectBackend({
      hasWidgets: false,
      initialize: (id) => (refuse ? { jsonrpc: "2.0", id, error: { code: -1, message: "Cannot find module" } } : undefined),
    });
    const tabId = await connectedProject();
    render(<HotReloadHandler />);
    await advance(0);

    refuse = true;
    backend.emit("mcp-file-changed", change(["src/index.ts"]));
    await advance(60_000);
    const text = "Failed to initialize MCP connection after 5 attempts: Cannot find module";
    expect(screen.getByText("Reload Failed")).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(useProjectTabStore.getState().tabs[0]).toMatchObject({ isConnected: false, isConnecting: false, connectionError: text });
    expect(useStudioStore.getState().connection).toEqual({ connected: false, status: "disconnected" });

    // A change of a project that is not connected any more shows nothing new.
    backend.emit("mcp-file-changed", change(["src/other.ts"], 99));
    await advance(1000);
    expect(screen.getByText("Reload Failed")).toBeTruthy();

    refuse = false;
    const connects = backend.commands("mcp_connect_stdio").length;
    fireEvent.click(screen.getByText("Retry"));
    await advance(0);
    expect(backend.commands("mcp_connect_stdio")).toHaveLength(connects + 1);
    await advance(2000);
    expect(screen.getByText("Reloaded")).toBeTruthy();
    expect(useProjectTabStore.getState().tabs.find((t) => t.id === tabId)).toMatchObject({ isConnected: true, connectionError: null });
  });
});
