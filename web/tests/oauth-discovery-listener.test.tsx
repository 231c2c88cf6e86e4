import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OAuthDiscoveryListener } from "@/components/oauth-discovery-listener";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores/project-tabs";
import { installShell } from "./support/fake-shell";

const FOLDER = "C:\\work\\demo";
const DISCOVERY = { type: "oauth_discovery", port: 4100, resourceUri: "http://localhost:4100/mcp", authorizationServers: ["http://localhost:4100"] };
const record = (path: string): ProjectRecord => ({ name: "demo", path, hasWidgets: false, widgetsPort: 0, mcpServerPath: path, lastConnected: "" });
const discoveryOf = (path: string) => useProjectTabStore.getState().getTabByProjectPath(path)?.auth.oauthDiscovery;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  vi.useRealTimers();
  delete window.__MARROWDESK__;
});

describe("OAuth discovery listener", () => {
  it.each([
    ["projectPath", { projectPath: FOLDER, discovery: DISCOVERY }],
    ["project_path", { project_path: FOLDER, discovery: DISCOVERY }],
  ])("stores a live announcement whose path is under %s in the project's tab", async (_field, payload) => {
    const { emit } = installShell({ get_all_oauth_discoveries: () => ({}) });
    useProjectTabStore.getState().addTab(record(FOLDER));
    render(<OAuthDiscoveryListener />);
    await advance(0);
    emit("oauth-discovery", payload);
    expect(discoveryOf(FOLDER)).toEqual(DISCOVERY);
  });

  it("applies an announcement made before its tab existed 1 s after the tab count changed", async () => {
    const announced: Record<string, unknown> = {};
    const { emit, calls } = installShell({ get_all_oauth_discoveries: () => ({ ...announced }) });
    render(<OAuthDiscoveryListener />);
    await advance(0);
    emit("oauth-discovery", { projectPath: FOLDER, discovery: DISCOVERY });
    announced[FOLDER] = DISCOVERY;
    await advance(1000);
    expect(calls.filter(([c]) => c === "get_all_oauth_discoveries")).toHaveLength(1);

    act(() => void useProjectTabStore.getState().addTab(record(FOLDER)));
    expect(discoveryOf(FOLDER)).toBeUndefined();
    await advance(999);
    expect(discoveryOf(FOLDER)).toBeUndefined();
    await advance(1);
    expect(discoveryOf(FOLDER)).toEqual(DISCOVERY);
  });

  it("logs a failed catch-up and goes on", async () => {
    installShell({ get_all_oauth_discoveries: () => { throw "App handle not set"; } });
    render(<OAuthDiscoveryListener />);
    await advance(1000);
    expect(vi.mocked(console.error).mock.calls).toContainEqual(["[OAuthDiscovery] Failed to check existing discoveries:", "App handle not set"]);
  });
});
