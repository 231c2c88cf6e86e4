import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectRecord } from "@/lib/stores";
import { installShell } from "./support/fake-shell";
import { browserStorageText, credentialStore } from "./support/store-support";

// The store and the secrets cache as one fresh page has them, after the secrets were loaded.
async function page(kept: Record<string, string> = {}) {
  installShell(credentialStore(kept));
  vi.resetModules();
  const secrets = await import("@/lib/bridge/secrets");
  await secrets.loadSecrets();
  const { useProjectTabStore } = await import("@/lib/stores");
  return { store: useProjectTabStore, secrets, kept };
}

const framework = (name: string, port = 3001): ProjectRecord => ({
  name, path: `/home/u/${name}`, connectionType: "zandor", hasWidgets: false, widgetsPort: port,
  mcpServerPath: `/home/u/${name}`, lastConnected: "2026-01-01T00:00:00.000Z",
});
const stdioServer = (name: string, env?: Record<string, string>): ProjectRecord => ({
  name, path: `stdio://${name}`, connectionType: "stdio", hasWidgets: false, widgetsPort: 0, mcpServerPath: "",
  command: "node", args: ["server.js"], env, lastConnected: "2026-01-01T00:00:00.000Z",
});

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("project tabs", () => {
  it.each([
    { case: "active third of three", active: 2, remove: 2, expected: 1 },
    { case: "active first of three", active: 0, remove: 0, expected: 1 },
    { case: "inactive second of three", active: 2, remove: 1, expected: 2 },
    { case: "the only tab", tabs: 1, active: 0, remove: 0, expected: null },
  ])("removing the $case", async ({ tabs = 3, active, remove, expected }) => {
    const { store } = await page();
    const ids = Array.from({ length: tabs }, (_, n) => store.getState().addTab(framework(`p${n}`, 4000 + n)));
    store.getState().setActiveTab(ids[active]);
    localStorage.setItem("zandor_widgets_port", "before");
    store.getState().removeTab(ids[remove]);
    const state = store.getState();
    expect(state.activeTabId).toBe(expected === null ? null : ids[expected]);
    expect(state.project?.name ?? null).toBe(expected === null ? null : `p${expected}`);
    expect(localStorage.getItem("zandor_widgets_port")).toBe(expected === null ? "before" : String(4000 + expected));
  });

  it("follows the active tab and stores only non-zero ports", async () => {
    const { store } = await page();
    const a = store.getState().addTab(framework("a"));
    expect(store.getState().project?.name).toBe("a");
    expect(localStorage.getItem("zandor_widgets_port")).toBe("3001");
    const b = store.getState().addTab(stdioServer("b"));
    expect(store.getState().project?.name).toBe("b");
    expect(localStorage.getItem("zandor_widgets_port")).toBe("3001");
    store.getState().updateTabProject(b, { ...stdioServer("b"), name: "renamed" });
    expect(store.getState().project?.name).toBe("renamed");
    store.getState().setActiveTab("unknown");
    expect(store.getState().activeTabId).toBe(b);
    store.getState().setActiveTab(a);
    expect(store.getState().project?.name).toBe("a");
  });

  it("answers path lookups with the first of two tabs and merges auth and connection fields", async () => {
    const { store } = await page();
    const first = store.getState().addTab(framework("same"));
    store.getState().addTab(framework("same"));
    expect(store.getState().getTabByProjectPath("/home/u/same")?.id).toBe(first);
    store.getState().updateTabAuth(first, { jwtToken: "tab-secret", oauthState: { currentToken: { access_token: "tab-secret" } } });
    store.getState().updateTabAuth(first, { apiKey: "tab-secret" });
    store.getState().setOAuthDiscovery("/home/u/same", { type: "oauth", port: 3000 });
    expect(store.getState().getAuthForProject("/home/u/same")).toEqual({
      jwtToken: "tab-secret", apiKey: "tab-secret", oauthState: { currentToken: { access_token: "tab-secret" } },
      oauthDiscovery: { type: "oauth", port: 3000 },
    });
    // Tab credentials live with the tab only.
    expect(browserStorageText()).not.toContain("tab-secret");
    store.getState().updateTabConnection(first, { isConnected: true });
    expect(store.getState().getConnectedTabs().map((t) => t.id)).toEqual([first]);
  });

  it("dispatches project-switched only when the all-projects view is switched on", async () => {
    const { store } = await page();
    const seen = vi.fn();
    window.addEventListener("project-switched", seen);
    store.getState().setAllMode(false);
    expect(seen).not.toHaveBeenCalled();
    store.getState().setAllMode(true);
    expect(seen).toHaveBeenCalledTimes(1);
    window.removeEventListener("project-switched", seen);
  });
});

describe("recent projects", () => {
  it("keeps secret maps in the credential store under the path and joins them back", async () => {
    const { store, kept } = await page();
    store.getState().addRecentProject(stdioServer("s", { API_TOKEN: "env-secret" }));
    store.getState().addRecentProject({
      ...framework("h"), path: "http://h", connectionType: "http", url: "http://127.0.0.1:9/mcp",
      headers: { Authorization: "Bearer header-secret" },
    });
    expect(browserStorageText()).not.toMatch(/env-secret|header-secret/);
    await vi.waitFor(() => expect(JSON.parse(kept["stdio://s"])).toEqual({ env: { API_TOKEN: "env-secret" } }));
    await vi.waitFor(() => expect(kept["http://h"]).toBeDefined());

    const next = await page(kept);
    const [http, stdio] = next.store.getState().recentProjects;
    expect(stdio.env).toEqual({ API_TOKEN: "env-secret" });
    expect(http.headers).toEqual({ Authorization: "Bearer header-secret" });
  });

  it("moves a listed path to the front with the new contents", async () => {
    const { store, kept } = await page();
    store.getState().addRecentProject(stdioServer("a", { K: "old" }));
    store.getState().addRecentProject(stdioServer("b"));
    store.getState().addRecentProject({ ...stdioServer("a"), command: "python" });
    const list = store.getState().recentProjects;
    expect(list.map((r) => r.name)).toEqual(["a", "b"]);
    expect(list[0].command).toBe("python");
    // The replaced record's secrets went with it.
    await vi.waitFor(() => expect(kept["stdio://a"]).toBeUndefined());
  });

  it("drops the oldest at the eleventh record and deletes its secrets", async () => {
    const { store, kept } = await page();
    for (let n = 1; n <= 11; n++) store.getState().addRecentProject(stdioServer(`s${n}`, { TOKEN: `secret-${n}` }));
    const list = store.getState().recentProjects;
    expect(list).toHaveLength(10);
    expect(list[0].name).toBe("s11");
    expect(list[9].name).toBe("s2");
    expect(JSON.parse(localStorage.getItem("marrowdesk_recent_projects")!)).toHaveLength(10);
    await vi.waitFor(() => expect(Object.keys(kept).sort()).toEqual(list.map((r) => r.path).sort()));

    store.getState().removeRecentProject("stdio://s5");
    expect(store.getState().recentProjects.map((r) => r.name)).not.toContain("s5");
    await vi.waitFor(() => expect(kept["stdio://s5"]).toBeUndefined());
  });

  it("reads an unreadable list as empty, and joins secrets loaded after the store was made", async () => {
    localStorage.setItem("marrowdesk_recent_projects", "{not json");
    const { store } = await page();
    expect(store.getState().recentProjects).toEqual([]);

    localStorage.setItem("marrowdesk_recent_projects", JSON.stringify([{ ...stdioServer("late") }]));
    installShell(credentialStore({ "stdio://late": JSON.stringify({ env: { K: "v" } }) }));
    vi.resetModules();
    const { useProjectTabStore } = await import("@/lib/stores");
    const secrets = await import("@/lib/bridge/secrets");
    expect(useProjectTabStore.getState().recentProjects[0].env).toBeUndefined();
    await secrets.loadSecrets();
    useProjectTabStore.getState().loadRecentProjects();
    expect(useProjectTabStore.getState().recentProjects[0].env).toEqual({ K: "v" });
  });
});
