import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installConnectionApi, ProjectManager, SplashScreen, SPLASH_SHOWN_KEY, addProject, removeProjectTab } from "@/components/project-shell";
import { ProjectSwitcher } from "@/components/project-switcher";
import { ThemeProvider } from "@/components/theme";
import { getSecret } from "@/lib/bridge";
import { KEPT_TABS_KEY, keepTabsForReload, useProjectTabStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { connectionTable } from "./support/connection-api";
import { installShell } from "./support/fake-shell";
import { scaled } from "./support/time-scale";

vi.mock("next/navigation", () => ({
  usePathname: () => "/tools",
  useSearchParams: () => new URLSearchParams(),
  useRouter: () => ({ push: vi.fn() }),
}));

const stdio = (name: string): ProjectRecord => ({
  name, path: `stdio://${name}`, connectionType: "stdio", command: "node", args: ["server.js"],
  hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "2026-01-01T00:00:00.000Z",
});

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
  sessionStorage.clear();
  installShell({ "plugin:credentials|set": () => null, "plugin:credentials|delete": () => null });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: [] });
  useStudioStore.setState({ connection: { connected: false, status: "disconnected" } });
});
afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
  vi.useRealTimers();
});

const tabNames = () => useProjectTabStore.getState().tabs.map((t) => t.project.name);
const activeName = () => useProjectTabStore.getState().getActiveTab()?.project.name;

async function openTabs(...names: string[]) {
  for (const name of names) await addProject(stdio(name));
}

function openSwitcher() {
  render(<ProjectSwitcher collapsed={false} />);
  fireEvent.click(screen.getByTestId("project-switcher-trigger"));
  return screen.getByRole("dialog");
}

describe("project switcher", () => {
  it("offers \"All Projects\" only while two tabs are connected", async () => {
    let failures = 1;
    const { api } = connectionTable((key) => (key === "stdio://B" && failures-- > 0 ? "spawn failed" : undefined));
    installConnectionApi(api);
    await openTabs("A", "B");
    const dialog = openSwitcher();
    expect(within(dialog).queryByText("All Projects")).toBeNull();
    expect(within(dialog).getByText("Error: spawn failed")).toBeTruthy();
    expect(within(dialog).getByText("Connected | STDIO")).toBeTruthy();

    fireEvent.click(within(dialog).getByRole("button", { name: "Retry connection" }));
    await waitFor(() => expect(within(dialog).getAllByText("Connected | STDIO")).toHaveLength(2));
    expect(within(dialog).getByText("All Projects")).toBeTruthy();
    expect(tabNames()).toEqual(["A", "B"]);
  });

  it("switches modes from the rows: the active row only closes, unless the all-projects mode is on", async () => {
    const { api } = connectionTable();
    installConnectionApi(api);
    await openTabs("A", "B");
    const switched = vi.fn();
    window.addEventListener("project-switched", switched);
    let dialog = openSwitcher();
    fireEvent.click(within(dialog).getByText("All Projects"));
    expect(useProjectTabStore.getState().isAllMode).toBe(true);
    expect(switched).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getByTestId("project-switcher-trigger"));
    dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByText("B"));
    expect(useProjectTabStore.getState().isAllMode).toBe(false);
    expect(switched).toHaveBeenCalledTimes(2);

    fireEvent.click(screen.getByTestId("project-switcher-trigger"));
    fireEvent.click(within(screen.getByRole("dialog")).getByText("B"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(switched).toHaveBeenCalledTimes(2);

    fireEvent.click(screen.getByTestId("project-switcher-trigger"));
    fireEvent.click(within(screen.getByRole("dialog")).getByText("A"));
    expect(activeName()).toBe("A");
    expect(api.setActiveProject).toHaveBeenLastCalledWith("stdio://A");
    expect(switched).toHaveBeenCalledTimes(3);
    window.removeEventListener("project-switched", switched);
  });

  it("removing the active tab changes no other tab: a failed one is not started again, a connected one becomes the active connection", async () => {
    let failures = 1;
    const table = connectionTable((key) => (key === "stdio://A" && failures-- > 0 ? "Failed to connect to STDIO server after 5 attempts: silent" : undefined));
    installConnectionApi(table.api);
    await openTabs("A", "B", "C");
    const before = useProjectTabStore.getState().tabs.map(({ project, isConnected, isConnecting, connectionError }) => ({ project, isConnected, isConnecting, connectionError }));
    expect(before[0].connectionError).toMatch(/^Failed to connect/);
    vi.mocked(table.api.connectToStdioServer).mockClear();
    const switched = vi.fn();
    window.addEventListener("project-switched", switched);

    // B is active and A, before it, failed: A becomes active as it was.
    useProjectTabStore.getState().setActiveTab(useProjectTabStore.getState().tabs[1].id);
    await removeProjectTab(useProjectTabStore.getState().tabs[1].id);
    expect(tabNames()).toEqual(["A", "C"]);
    expect(activeName()).toBe("A");
    const rest = () => useProjectTabStore.getState().tabs.map(({ project, isConnected, isConnecting, connectionError }) => ({ project, isConnected, isConnecting, connectionError }));
    expect(rest()).toEqual([before[0], before[2]]);
    expect(table.api.connectToStdioServer).not.toHaveBeenCalled();
    expect(useStudioStore.getState().connection.connected).toBe(false);
    expect(switched).toHaveBeenCalledTimes(1);

    // A connected tab that becomes active is the active connection again, and nothing connects.
    await openTabs("D");
    await removeProjectTab(useProjectTabStore.getState().tabs[2].id);
    expect(activeName()).toBe("C");
    expect(table.active()).toBe("stdio://C");
    expect(useStudioStore.getState().connection.connected).toBe(true);
    expect(rest()).toEqual([before[0], before[2]]);
    expect(table.api.connectToStdioServer).toHaveBeenCalledTimes(1);
    window.removeEventListener("project-switched", switched);
  });

  it("keeps a failed add as a tab with its error, and adding an open path switches to its tab", async () => {
    const { api } = connectionTable((key) => (key === "stdio://A" ? "Failed to connect to STDIO server after 5 attempts: closed" : undefined));
    installConnectionApi(api);
    await openTabs("A", "B");
    const failed = useProjectTabStore.getState().tabs[0];
    expect(failed.connectionError).toBe("Failed to connect to STDIO server after 5 attempts: closed");
    expect(failed.isConnecting).toBe(false);
    expect(useProjectTabStore.getState().recentProjects.map((r) => r.name)).toEqual(["B"]);

    await addProject(stdio("A"));
    expect(tabNames()).toEqual(["A", "B"]);
    expect(activeName()).toBe("A");
  });

  it("adding a server under an open server's name makes the open one active and says so in the dialog", async () => {
    const { api } = connectionTable();
    installConnectionApi(api);
    await openTabs("Everything", "Other");
    const dialog = openSwitcher();
    fireEvent.click(within(dialog).getByRole("button", { name: "Add New Project" }));
    fireEvent.click(await screen.findByRole("tab", { name: "Other Project" }, { timeout: scaled(5000) }));
    fireEvent.change(screen.getByLabelText("Project Name"), { target: { value: "Everything" } });
    fireEvent.change(screen.getByLabelText("Command"), { target: { value: "node another-server.js" } });
    fireEvent.click(screen.getByRole("button", { name: "Add Server" }));

    const notice = await screen.findByRole("status");
    expect(notice.textContent).toBe(
      "The name \"Everything\" is taken by an open server: the open server was made active and this one was not added. Choose another name to add it.",
    );
    expect(screen.getByRole("dialog", { name: "Add Server" })).toBeTruthy();
    expect(api.connectToStdioServer).toHaveBeenCalledTimes(2);
    expect(tabNames()).toEqual(["Everything", "Other"]);
    expect(activeName()).toBe("Everything");
    expect(useProjectTabStore.getState().tabs[0].project.args).toEqual(["server.js"]);
  });

  it.each([[4123, 4123], [null, 0]])("a framework project whose connection reports widget port %s keeps %s", async (reported, kept) => {
    const { api } = connectionTable();
    api.getWidgetsPort = vi.fn(() => reported);
    installConnectionApi(api);
    await addProject({ ...stdio("F"), path: "/work/f", connectionType: "zandor", widgetsPort: 3001 });
    expect(useProjectTabStore.getState().getActiveTab()?.project.widgetsPort).toBe(kept);
  });
});

describe("project manager", () => {
  it("shows the start screen without tabs and the workspace as soon as a project is added", async () => {
    sessionStorage.setItem(SPLASH_SHOWN_KEY, "true");
    useStudioStore.setState({ isHydrated: true });
    let release!: () => void;
    const { api } = connectionTable(() => new Promise<void>((resolve) => (release = resolve)));
    installConnectionApi(api);
    render(<ThemeProvider><ProjectManager><p>tools page</p></ProjectManager></ThemeProvider>);
    expect(await screen.findByText("No projects yet")).toBeTruthy();

    let adding!: Promise<unknown>;
    act(() => {
      adding = addProject(stdio("A"));
    });
    expect(await screen.findByText("tools page")).toBeTruthy();
    // The sidebar's code comes on demand.
    expect((await screen.findByTestId("sidebar-status")).textContent).toBe("Connecting…");
    await act(async () => {
      release();
      await adding;
    });
    expect(screen.getByTestId("sidebar-status").textContent).toBe("Connected");
    expect(screen.getByTestId("sidebar-transport").textContent).toBe("STDIO");
    expect(screen.queryByText("Support")).toBeNull();
  });

  it("opens again the tabs the page before kept across its reload: the active one active, the connected ones connected, once", async () => {
    sessionStorage.setItem(SPLASH_SHOWN_KEY, "true");
    useStudioStore.setState({ isHydrated: true });
    const { api, connected, active } = connectionTable();
    installConnectionApi(api);
    await keepTabsForReload([
      { id: "t1", project: stdio("A"), isConnected: true, isConnecting: false, connectionError: null, auth: { apiKey: "key-a" } },
      { id: "t2", project: stdio("B"), isConnected: false, isConnecting: false, connectionError: null, auth: {} },
      { id: "t3", project: stdio("C"), isConnected: false, isConnecting: true, connectionError: null, auth: {} },
    ], "t3");
    render(<ThemeProvider><ProjectManager><p>settings page</p></ProjectManager></ThemeProvider>);
    expect(await screen.findByText("settings page")).toBeTruthy();
    await waitFor(() => expect(active()).toBe("stdio://C"));
    expect(tabNames()).toEqual(["A", "B", "C"]);
    expect(activeName()).toBe("C");
    expect([...connected].sort()).toEqual(["stdio://A", "stdio://C"]);
    expect(useProjectTabStore.getState().tabs.map((t) => [t.isConnected, t.auth.apiKey])).toEqual([[true, "key-a"], [false, undefined], [true, undefined]]);
    expect(getSecret(KEPT_TABS_KEY)).toBeNull();
  });

  it("shows a stdio connect's handshake attempt in the switcher's row", () => {
    installConnectionApi(connectionTable().api);
    const tab = useProjectTabStore.getState().addTab(stdio("Silent"));
    useProjectTabStore.getState().updateTabConnection(tab, { isConnecting: true, connectionAttempt: 0 });
    const dialog = openSwitcher();
    expect(within(dialog).getByText("Connecting... | STDIO")).toBeTruthy();
    act(() => useProjectTabStore.getState().updateTabConnection(tab, { connectionAttempt: 2 }));
    expect(within(dialog).getByText("Connecting... (attempt 2 of 5) | STDIO")).toBeTruthy();
  });

  it("shows an ended server's tab as disconnected with the server's text; Connect starts it again", async () => {
    sessionStorage.setItem(SPLASH_SHOWN_KEY, "true");
    useStudioStore.setState({ isHydrated: true });
    const { api, end } = connectionTable();
    installConnectionApi(api);
    const view = render(<ThemeProvider><ProjectManager><p>tools page</p></ProjectManager></ThemeProvider>);
    await act(() => openTabs("A"));
    expect((await screen.findByTestId("sidebar-status")).textContent).toBe("Connected");
    let switched = 0;
    const count = () => (switched += 1);
    window.addEventListener("project-switched", count);

    const text = "MCP server process ended with exit code 3. Last lines of its error output:\nFatal: the database went away";
    act(() => end("stdio://A", text));
    expect(screen.getByTestId("sidebar-status").textContent).toBe("Disconnected");
    expect(useProjectTabStore.getState().tabs[0]).toMatchObject({ isConnected: false, isConnecting: false, connectionError: text });
    expect(useStudioStore.getState().connection).toMatchObject({ connected: false, status: "disconnected" });
    expect(switched).toBe(1);
    window.removeEventListener("project-switched", count);

    fireEvent.click(screen.getByTestId("project-switcher-trigger"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText(`Error: ${text}`, { normalizer: (t) => t })).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole("switch", { name: "Connect" })));
    await waitFor(() => expect(useProjectTabStore.getState().tabs[0]).toMatchObject({ isConnected: true, connectionError: null }));
    expect(api.connectToStdioServer).toHaveBeenCalledTimes(2);

    // Once the shell is gone, an end no longer reaches the tabs.
    view.unmount();
    act(() => end("stdio://A", text));
    expect(useProjectTabStore.getState().tabs[0].isConnected).toBe(true);
  });

  it("shows the splash once per window", () => {
    vi.useFakeTimers();
    const first = render(<SplashScreen />);
    expect(screen.getByText("Initializing Marrowdesk...")).toBeTruthy();
    act(() => vi.advanceTimersByTime(800));
    expect(screen.getByText("Waking up the agents...")).toBeTruthy();
    act(() => vi.advanceTimersByTime(400));
    expect(screen.getByTestId("splash-screen").style.opacity).toBe("0");
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByTestId("splash-screen")).toBeNull();
    expect(sessionStorage.getItem(SPLASH_SHOWN_KEY)).toBe("true");
    first.unmount();

    render(<SplashScreen />);
    expect(screen.queryByTestId("splash-screen")).toBeNull();
  });

  it("fades once: a splash drawn again while it fades does not start over", () => {
    vi.useFakeTimers();
    const first = render(<SplashScreen />);
    act(() => vi.advanceTimersByTime(1200));
    expect(screen.getByTestId("splash-screen").style.opacity).toBe("0");
    first.unmount();
    render(<SplashScreen />);
    expect(screen.queryByTestId("splash-screen")).toBeNull();
  });

  it("leaves the key unset when the shell closes before the splash ends", () => {
    vi.useFakeTimers();
    const view = render(<SplashScreen />);
    act(() => vi.advanceTimersByTime(1000));
    view.unmount();
    act(() => vi.advanceTimersByTime(5000));
    expect(sessionStorage.getItem(SPLASH_SHOWN_KEY)).toBeNull();
  });
});
