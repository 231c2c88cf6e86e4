import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AddServerDialog } from "@/components/add-server";
import { MarketplaceTab } from "@/components/add-server/marketplace-tab";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";
import { installShell } from "./support/fake-shell";
import { registryForFile } from "./support/registry-stand-in";

const registry = registryForFile();

beforeEach(() => {
  localStorage.clear();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: [] });
});
afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
});

const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

function openOther() {
  const onConnect = vi.fn<(record: ProjectRecord) => void>();
  render(<AddServerDialog open onClose={() => {}} onConnect={onConnect} />);
  fireEvent.click(screen.getByRole("tab", { name: "Other Project" }));
  return onConnect;
}

describe("add-server dialog", () => {
  it("builds a stdio record from a command split at blanks and the environment rows", () => {
    const onConnect = openOther();
    const add = screen.getByRole("button", { name: "Add Server" }) as HTMLButtonElement;
    type("Project Name", " Everything ");
    expect(add.disabled).toBe(true);
    type("Command", "npx  -y server-everything --port 7");
    fireEvent.click(screen.getByRole("button", { name: /Environment Variables/ }));
    fireEvent.click(screen.getByRole("button", { name: "Add Variable" }));
    fireEvent.click(screen.getByRole("button", { name: "Add Variable" }));
    type("Variable 1", " DEBUG ");
    type("Value 1", "1");
    type("Variable 2", "DEBUG");
    type("Value 2", " 2 ");
    fireEvent.click(add);
    expect(onConnect.mock.calls[0][0]).toMatchObject({
      name: "Everything", path: "stdio://Everything", connectionType: "stdio", command: "npx",
      args: ["-y", "server-everything", "--port", "7"], env: { DEBUG: " 2 " }, widgetsPort: 0, mcpServerPath: "",
    });
  });

  it("lets a custom Authorization header replace the bearer token", () => {
    const onConnect = openOther();
    type("Project Name", "Remote");
    fireEvent.change(screen.getByLabelText("Connection Type"), { target: { value: "http" } });
    type("URL", " http://127.0.0.1:9/mcp ");
    fireEvent.click(screen.getByRole("button", { name: /Authentication/ }));
    fireEvent.click(screen.getByLabelText("Bearer Token", { selector: "input[type=radio]" }));
    fireEvent.change(screen.getByPlaceholderText("Enter bearer token..."), { target: { value: " tok " } });
    fireEvent.click(screen.getByRole("button", { name: "Add Server" }));
    expect(onConnect.mock.calls[0][0]).toMatchObject({ path: "http://Remote", url: "http://127.0.0.1:9/mcp", headers: { Authorization: "Bearer tok" } });

    fireEvent.click(screen.getByRole("button", { name: /Custom Headers/ }));
    fireEvent.click(screen.getByRole("button", { name: "Add Header" }));
    type("Header 1", "Authorization");
    type("Value 1", "Basic abc");
    fireEvent.click(screen.getByRole("button", { name: "Add Server" }));
    expect(onConnect.mock.calls[1][0].headers).toEqual({ Authorization: "Basic abc" });
  });

  it("leaves projects open in a tab out of the Recent tab", () => {
    const record = (name: string): ProjectRecord => ({ name, path: `stdio://${name}`, connectionType: "stdio", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "2026-01-02T00:00:00.000Z" });
    useProjectTabStore.setState({ recentProjects: [record("Open"), record("Closed")] });
    useProjectTabStore.getState().addTab(record("Open"));
    const onConnect = vi.fn();
    render(<AddServerDialog open onClose={() => {}} onConnect={onConnect} />);
    expect(screen.queryByText("Open")).toBeNull();
    fireEvent.click(screen.getByText("Closed"));
    expect(onConnect).toHaveBeenCalledWith(record("Closed"));
  });

  it("shows the folder listing's own error text from the backend", async () => {
    installShell({ get_home_dir: () => "/home/me", browse_directory: () => { throw "Permission denied: /home/me"; } });
    render(<AddServerDialog open onClose={() => {}} onConnect={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "Zandor Project" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Permission denied: /home/me");
    expect((screen.getByRole("button", { name: "Open Project" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("marketplace", () => {
  it("shows what an entry would run, runs nothing on selection, and asks for its environment", async () => {
    const onConnect = vi.fn<(record: ProjectRecord) => void>();
    render(<MarketplaceTab onConnect={onConnect} registryUrl={registry.base} />);
    fireEvent.click(await screen.findByText("Loopback Notes"));
    const plan = screen.getByTestId("launch-plan");
    expect(within(plan).getByText("Command: npx -y @loopback/notes-server --stdio")).toBeTruthy();
    expect(within(plan).getByText("This server requires 2 environment variable(s). You will be prompted next.")).toBeTruthy();
    expect(screen.getAllByText("Not runnable")).toHaveLength(1);
    expect(onConnect).not.toHaveBeenCalled();

    fireEvent.click(within(plan).getByRole("button", { name: "Add Server" }));
    expect(screen.getByText("Environment variables for Loopback Notes")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("NOTES_DIR — Folder that holds the notes"), { target: { value: "/tmp/notes" } });
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    expect(onConnect.mock.calls[0][0]).toMatchObject({
      name: "Loopback Notes", path: "stdio://Loopback Notes", command: "npx", args: ["-y", "@loopback/notes-server", "--stdio"],
      env: { NOTES_DIR: "/tmp/notes", NOTES_API_KEY: "" },
    });
  });

  it("shows the registry's failure and filters by search", async () => {
    const failed = render(<MarketplaceTab onConnect={() => {}} registryUrl={`${registry.base}/broken`} />);
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to load marketplace: 500Check your connection and try again.");
    failed.unmount();
    // No address set: the setting is the cause, not the connection.
    const unset = render(<MarketplaceTab onConnect={() => {}} registryUrl="" />);
    expect((await screen.findByRole("alert")).textContent).toBe("Invalid registry address: none is set (MARROWDESK_MCP_REGISTRY_URL)");
    unset.unmount();

    render(<MarketplaceTab onConnect={() => {}} registryUrl={registry.base} />);
    await screen.findByText("clock");
    fireEvent.change(screen.getByPlaceholderText("Search MCP servers..."), { target: { value: "container" } });
    await waitFor(() => expect(screen.queryByText("clock")).toBeNull());
    expect(screen.getByText("Loopback Container")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Search MCP servers..."), { target: { value: "zzz" } });
    expect(screen.getByText("No servers found")).toBeTruthy();
  });
});
