import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installConnectionApi } from "@/components/project-shell";
import { StartScreen } from "@/components/start-screen";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";
import { connectionTable } from "./support/connection-api";
import { installShell } from "./support/fake-shell";
import { scaled } from "./support/time-scale";

const minutesAgo = (m: number) => new Date(Date.now() - m * 60000).toISOString();

const records: ProjectRecord[] = [
  { name: "Shop", path: "/home/me/work/shop", connectionType: "zandor", hasWidgets: true, widgetsPort: 3001, mcpServerPath: "/home/me/work/shop", lastConnected: minutesAgo(5) },
  { name: "Time", path: "stdio://Time", connectionType: "stdio", command: "uvx", args: ["mcp-server-time"], hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: minutesAgo(34 * 24 * 60) },
  { name: "Remote", path: "http://Remote", connectionType: "http", url: "http://127.0.0.1:7/mcp", headers: { Authorization: "Bearer tok-1" }, hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: minutesAgo(35 * 24 * 60) },
  { name: "Win", path: "C:\\Users\\me\\code\\win", hasWidgets: false, widgetsPort: 3001, mcpServerPath: "", lastConnected: minutesAgo(0) },
  { name: "Fifth", path: "stdio://Fifth", connectionType: "stdio", command: "node", args: [], hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" },
];

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  localStorage.clear();
  installShell({ "plugin:credentials|set": () => null, "plugin:credentials|delete": () => null, get_home_dir: () => "/home/me" });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: records });
});
afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
});

const rowTexts = () => screen.queryAllByTestId("recent-project").map((row) => row.textContent);

describe("start screen", () => {
  it("lists four recent rows with their tags, subtitles and ages, then all five", async () => {
    render(<StartScreen />);
    // A folder under the home is shown from it, once the home is known; any other whole.
    await waitFor(() => expect(rowTexts()).toEqual([
      "ShopSTDIOPATH~/work/shop5m ago",
      "TimeSTDIOuvx mcp-server-time4w ago",
      "RemoteHTTPURLhttp://127.0.0.1:7/mcp1mo ago",
      "WinSTDIOPATHC:\\Users\\me\\code\\winjust now",
    ]));
    fireEvent.click(screen.getByText("View all projects"));
    expect(rowTexts()).toHaveLength(5);
    expect(screen.queryByText("View all projects")).toBeNull();
  });

  it("filters by type, hiding framework projects under STDIO, and searches name, path and URL", () => {
    render(<StartScreen />);
    fireEvent.click(screen.getByTitle("Filter by connection type"));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "STDIO" }));
    expect(rowTexts().map((t) => t!.split("STDIO")[0])).toEqual(["Time", "Fifth"]);
    fireEvent.change(screen.getByPlaceholderText("Search projects..."), { target: { value: "nothing" } });
    expect(screen.getByText("No projects match your filters")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Filter by connection type"));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "All" }));
    fireEvent.change(screen.getByPlaceholderText("Search projects..."), { target: { value: "127.0.0.1" } });
    expect(rowTexts()).toHaveLength(1);
    // Escape in the field clears the search.
    fireEvent.keyDown(screen.getByPlaceholderText("Search projects..."), { key: "Escape" });
    expect((screen.getByPlaceholderText("Search projects...") as HTMLInputElement).value).toBe("");
    expect(rowTexts()).toHaveLength(4);
  });

  it("focuses the search on Ctrl+K and shows the empty list's texts", () => {
    useProjectTabStore.setState({ recentProjects: [] });
    render(<StartScreen />);
    expect(screen.getByText("No projects yet")).toBeTruthy();
    expect(screen.getByText('Click "Add Server" to connect your first MCP server')).toBeTruthy();
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(document.activeElement).toBe(screen.getByPlaceholderText("Search projects..."));
  });

  it("opens an HTTP row with its bearer token on the tab and the record at the head of the list", async () => {
    const { api } = connectionTable();
    installConnectionApi(api);
    render(<StartScreen />);
    fireEvent.click(within(screen.getAllByTestId("recent-project")[2]).getByText("Remote"));
    await waitFor(() => expect(useProjectTabStore.getState().tabs[0]?.isConnected).toBe(true));
    const [tab] = useProjectTabStore.getState().tabs;
    expect(api.connectToHttpServer).toHaveBeenCalledWith("Remote", "http://127.0.0.1:7/mcp", { Authorization: "Bearer tok-1" }, "http://Remote");
    expect(tab.auth.jwtToken).toBe("tok-1");
    expect(useProjectTabStore.getState().recentProjects[0].name).toBe("Remote");
  });

  it("removes a row from the recent list without connecting", () => {
    const { api } = connectionTable();
    installConnectionApi(api);
    render(<StartScreen />);
    fireEvent.click(within(screen.getAllByTestId("recent-project")[0]).getByRole("button", { name: "Remove" }));
    expect(useProjectTabStore.getState().recentProjects.map((r) => r.name)).toEqual(["Time", "Remote", "Win", "Fifth"]);
    expect(useProjectTabStore.getState().tabs).toEqual([]);
    expect(api.connectToProject).not.toHaveBeenCalled();
  });

  it("opens the add-server dialog on the first click and keeps its tab when opened again", async () => {
    render(<StartScreen />);
    expect(screen.queryByRole("dialog")).toBeNull();
    const launcher = () => screen.getByRole("button", { name: /^Add Server/ });
    fireEvent.click(launcher());
    const dialog = await screen.findByRole("dialog", { name: "Add Server" }, { timeout: scaled(5000) });
    fireEvent.click(within(dialog).getByRole("tab", { name: "Other Project" }));
    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(launcher());
    const again = await screen.findByRole("dialog", { name: "Add Server" });
    expect(within(again).getByRole("tab", { name: "Other Project" }).getAttribute("aria-selected")).toBe("true");
  });
});
