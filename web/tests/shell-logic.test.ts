import { describe, expect, it } from "vitest";
import {
  buildHttpHeaders, bearerTokenOf, filterProjects, filterRegistryEntries, httpServerRecord, isAppGroupActive,
  isNavigationItemActive, lastSegment, launchPlan, launchPlanCommandText, launchPlanEnvNote, loadRegistry,
  marketplaceRecord, projectListTab, projectSubtitle, projectTypeTags, readRegistryEntry, readRegistryList,
  registryFailure, registryListUrl, shortPath, splitCommandLine, stdioServerRecord, timeSince, isSearchShortcut,
  searchShortcutModifier,
} from "@/lib/shell-logic";
import type { ProjectRecord } from "@/lib/stores";

describe("command lines and headers of hand-written servers", () => {
  it.each([
    ["npx  -y @scope/server --port 8080", "npx", ["-y", "@scope/server", "--port", "8080"]],
    ["  uvx\tmcp-server-time  ", "uvx", ["mcp-server-time"]],
    ['node "my server.js"', "node", ['"my', 'server.js"']],
    ["   ", "", []],
  ])("%j splits into its program and arguments", (line, command, args) => {
    expect(splitCommandLine(line)).toEqual({ command, args });
  });

  it.each([
    ["bearer alone", "bearer", " tok ", [], { Authorization: "Bearer tok" }],
    ["a custom Authorization replaces the bearer", "bearer", "tok", [{ key: " Authorization ", value: "Basic abc" }],
      { Authorization: "Basic abc" }],
    ["no scheme ignores the token", "none", "tok", [{ key: "X-Api", value: "1" }], { "X-Api": "1" }],
    ["a blank token sends none", "bearer", "  ", [], {}],
    ["blank names are dropped, a later row wins", "none", "", [{ key: " ", value: "x" }, { key: "A", value: "1" },
      { key: "A", value: " 2 " }], { A: " 2 " }],
  ] as const)("%s", (_name, scheme, token, rows, headers) => {
    expect(buildHttpHeaders(scheme, token, rows)).toEqual(headers);
  });

  it("reads the token of a bearer header only", () => {
    expect(bearerTokenOf({ Authorization: "Bearer abc" })).toBe("abc");
    expect(bearerTokenOf({ Authorization: "Basic abc" })).toBeNull();
    expect(bearerTokenOf(undefined)).toBeNull();
  });

  it("builds the records the dialog hands on", () => {
    const now = new Date("2026-03-01T10:00:00.000Z");
    const stdio = stdioServerRecord(" Time ", "uvx  mcp-server-time --local-timezone 1",
      [{ key: " TZ ", value: "UTC" }, { key: "", value: "lost" }], now);
    expect(stdio).toEqual({
      name: "Time", path: "stdio://Time", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", connectionType: "stdio",
      command: "uvx", args: ["mcp-server-time", "--local-timezone", "1"], env: { TZ: "UTC" },
      lastConnected: "2026-03-01T10:00:00.000Z",
    });
    expect(stdioServerRecord("Time", "other", [], now).path).toBe(stdio.path);
    expect(stdioServerRecord("Time", "x", [], now)).not.toHaveProperty("env");
    const http = httpServerRecord("Remote", " http://127.0.0.1:9/mcp ", "bearer", "t", [], now);
    expect(http).toMatchObject({ path: "http://Remote", url: "http://127.0.0.1:9/mcp", headers: { Authorization: "Bearer t" } });
    expect(httpServerRecord("Remote", "u", "none", "", [], now)).not.toHaveProperty("headers");
  });
});

const registry = {
  "npm-and-docker": {
    display_name: "Files", description: "Reads files", categories: ["fs", "local", "io"],
    installations: {
      docker: { command: "docker", args: ["run", "files"], env: {} },
      npm: { command: "npx", args: ["-y", "@files/server"], env: { ROOT: "" } },
    },
    arguments: { ROOT: { description: "Folder to serve", example: "/data", required: true },
      TOKEN: { description: "API token", required: true }, DEBUG: { required: false } },
  },
  uvx: { name: "time", installations: { uvx: { command: "uvx", args: ["mcp-server-time"], env: {} } } },
  "docker-only": { installations: { docker: { command: "docker", args: ["run", "-i", "--rm", "img"] } } },
  empty: { display_name: "Nothing", installations: {} },
  "other-kind": { installations: { pip: { command: "python", args: ["-m", "srv"] } } },
  hostile: { display_name: 42, description: "<img src=x onerror=alert(1)>", installations: { npm: { command: ["rm"] } } },
};
const entries = readRegistryList(registry);
const entry = (id: string) => entries.find((item) => item.id === id)!;

describe("marketplace launch plans", () => {
  it.each([
    ["npm-and-docker", "npm", "Command: npx -y @files/server", ["ROOT", "TOKEN"]],
    ["uvx", "uvx", "Command: uvx mcp-server-time", []],
    ["docker-only", "docker", "Command: docker run -i --rm img", []],
    ["other-kind", "pip", "Command: python -m srv", []],
  ])("%s runs through %s", (id, kind, text, keys) => {
    const plan = launchPlan(entry(id))!;
    expect(plan.kind).toBe(kind);
    expect(launchPlanCommandText(plan)).toBe(text);
    expect(plan.envKeys.map((item) => item.key)).toEqual(keys);
  });

  it.each(["empty", "hostile"])("%s is not runnable", (id) => {
    expect(launchPlan(entry(id))).toBeNull();
  });

  it("takes descriptions and examples from the arguments and counts the keys", () => {
    const plan = launchPlan(entry("npm-and-docker"))!;
    expect(plan.envKeys).toEqual([
      { key: "ROOT", description: "Folder to serve", example: "/data" },
      { key: "TOKEN", description: "API token", example: undefined },
    ]);
    expect(launchPlanEnvNote(plan)).toBe("This server requires 2 environment variable(s). You will be prompted next.");
    expect(launchPlanEnvNote(launchPlan(entry("uvx"))!)).toBeNull();
    expect(marketplaceRecord("Files", plan, { ROOT: "", TOKEN: "t" }, new Date(0))).toMatchObject({
      name: "Files", path: "stdio://Files", connectionType: "stdio", command: "npx", args: ["-y", "@files/server"],
      env: { ROOT: "", TOKEN: "t" },
    });
  });

  it("reads names and fields of the wrong type as absent", () => {
    expect(entries.map((item) => item.displayName)).toEqual(["Files", "time", "docker-only", "Nothing", "other-kind", "hostile"]);
    expect(readRegistryEntry("x", "not an object")).toMatchObject({ displayName: "x", categories: [], installations: [] });
    expect(() => readRegistryList([1, 2])).toThrow(/not a server list/);
  });

  it.each([
    ["", 6], ["FILES", 1], ["local", 1], ["reads", 1], ["TIME", 1], ["nope", 0],
  ])("search %j keeps %i entries", (search, count) => {
    expect(filterRegistryEntries(entries, search)).toHaveLength(count);
  });
});

describe("loading the registry", () => {
  const reply = (status: number, body: unknown) => async () =>
    new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

  it("asks the list below the base address and reads it", async () => {
    const asked: string[] = [];
    const fetchImpl = (async (url: string) => {
      asked.push(url);
      return reply(200, registry)();
    }) as unknown as typeof fetch;
    expect(await loadRegistry("https://registry.example/", fetchImpl)).toHaveLength(6);
    expect(asked).toEqual(["https://registry.example/api/servers.json"]);
  });

  it("fails with the status code of an unsuccessful reply", async () => {
    const failure = await loadRegistry("http://127.0.0.1:9", reply(500, {}) as unknown as typeof fetch).catch((e) => e);
    expect(registryFailure(failure)).toEqual({ message: "Failed to load marketplace: 500", connectionMayFail: true });
    expect(registryFailure("no message")).toEqual({ message: "Failed to load marketplace", connectionMayFail: true });
  });

  it.each([
    ["http://registry.example", /must be reached over https/],
    ["ftp://127.0.0.1", /must be reached over https/],
    ["not a url", 'Invalid registry address: "not a url" (MARROWDESK_MCP_REGISTRY_URL)'],
    ["", "Invalid registry address: none is set (MARROWDESK_MCP_REGISTRY_URL)"],
    ["  ", "Invalid registry address: none is set (MARROWDESK_MCP_REGISTRY_URL)"],
  ])("refuses %j, a fault of the address and not of the connection", async (base, message) => {
    expect(() => registryListUrl(base)).toThrow(message);
    const failure = registryFailure(await loadRegistry(base).catch((e) => e));
    expect(failure.connectionMayFail).toBe(false);
    expect(failure.message).toMatch(message);
  });

  it.each(["http://127.0.0.1:8080", "http://localhost:1", "http://[::1]:2", "https://r.example"])("accepts %s", (base) => {
    expect(registryListUrl(base)).toMatch(/\/api\/servers\.json$/);
  });
});

describe("start screen presentation", () => {
  const now = new Date("2026-06-01T12:00:00.000Z");
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  const minute = 60000;
  const day = 24 * 60 * minute;

  it.each([
    [0, "just now"], [59 * 1000, "just now"], [minute, "1m ago"], [59 * minute, "59m ago"], [60 * minute, "1h ago"],
    [day - 1, "23h ago"], [day, "1d ago"], [7 * day - 1, "6d ago"], [7 * day, "1w ago"], [34 * day, "4w ago"],
    [35 * day, "1mo ago"], [59 * day, "1mo ago"], [60 * day, "2mo ago"],
  ])("%i ms ago reads %j", (elapsed, text) => {
    expect(timeSince(ago(elapsed), now)).toBe(text);
  });

  it("shows no time without one", () => {
    expect(timeSince(undefined, now)).toBeNull();
    expect(timeSince("garbage", now)).toBeNull();
  });

  it.each([
    ["/home/me/work/app", "/home/me", "~/work/app"],
    ["/home/me/work/app", "/home/me/", "~/work/app"],
    ["/home/me", "/home/me", "~"],
    // Only under the home: not a sibling whose name begins alike, nor another folder.
    ["/home/me2/app", "/home/me", "/home/me2/app"],
    ["/tmp/md-e2e-W7qutP/petstore-walk", "/tmp/md-e2e-W7qutP", "~/petstore-walk"],
    ["/root/md-e2e-W7qutP/petstore-walk", "/tmp/md-e2e-W7qutP", "/root/md-e2e-W7qutP/petstore-walk"],
    ["/srv/a/b/c", "/home/me", "/srv/a/b/c"],
    ["C:\\Users\\me\\app", "C:\\Users\\me", "~/app"],
    ["c:\\users\\ME\\app\\x", "C:\\Users\\me", "~/app\\x"],
    ["D:\\Users\\me\\app", "C:\\Users\\me", "D:\\Users\\me\\app"],
    ["/home/me/work/app", null, "/home/me/work/app"],
    ["/app", "/", "/app"],
  ])("%s under the home %s is shown as %s", (path, home, shown) => {
    expect(shortPath(path, home)).toBe(shown);
  });

  it.each([
    ["/home/me/app", "app"], ["C:\\work\\app", "app"], ["stdio://Time", "Time"], ["solo", "solo"], ["/home/me/", "Unknown"],
  ])("the last segment of %s is %s", (path, name) => {
    expect(lastSegment(path)).toBe(name);
  });

  const framework: ProjectRecord = { name: "Shop", path: "/home/me/work/shop", hasWidgets: false, widgetsPort: 3001, mcpServerPath: "/home/me/work/shop", lastConnected: "" };
  const stdio: ProjectRecord = { name: "Time", path: "stdio://Time", connectionType: "stdio", command: "uvx", args: ["mcp-server-time", "--x"], hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" };
  const http: ProjectRecord = { name: "Remote", path: "http://Remote", connectionType: "http", url: "http://127.0.0.1:7/mcp", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" };
  const records = [framework, stdio, http];

  it.each([
    [framework, ["STDIO", "PATH"], "~/work/shop"],
    [stdio, ["STDIO"], "uvx mcp-server-time --x"],
    [http, ["HTTP", "URL"], "http://127.0.0.1:7/mcp"],
  ])("tags and subtitle of %j", (record, tags, subtitle) => {
    expect(projectTypeTags(record)).toEqual(tags);
    expect(projectSubtitle(record, "/home/me")).toBe(subtitle);
  });

  it.each([
    ["all", "", ["Shop", "Time", "Remote"]],
    ["stdio", "", ["Time"]],
    ["http", "", ["Remote"]],
    ["all", "WORK", ["Shop"]],
    ["all", "127.0.0.1", ["Remote"]],
    ["stdio", "shop", []],
  ] as const)("filter %s with search %j", (filter, search, names) => {
    expect(filterProjects(records, filter, search).map((record) => record.name)).toEqual(names);
  });

  it.each([
    ["MacIntel", "⌘"], ["macOS", "⌘"], ["Win32", "Ctrl"], ["Linux x86_64", "Ctrl"],
  ])("the search hint on %s is %s+K", (platform, modifier) => {
    expect(searchShortcutModifier(platform)).toBe(modifier);
  });

  it.each([
    [{ key: "k", ctrlKey: true, metaKey: false }, true], [{ key: "K", ctrlKey: false, metaKey: true }, true],
    [{ key: "k", ctrlKey: false, metaKey: false }, false], [{ key: "j", ctrlKey: true, metaKey: false }, false],
  ])("%j focuses the search: %s", (event, focuses) => {
    expect(isSearchShortcut(event)).toBe(focuses);
  });

  it("shows four recent rows and offers the rest", () => {
    const five = [1, 2, 3, 4, 5];
    expect(projectListTab(five, "recent")).toEqual({ rows: [1, 2, 3, 4], viewAll: true });
    expect(projectListTab(five.slice(0, 4), "recent")).toEqual({ rows: [1, 2, 3, 4], viewAll: false });
    expect(projectListTab(five, "all")).toEqual({ rows: five, viewAll: false });
  });
});

describe("sidebar highlighting", () => {
  it.each([
    ["/", true], ["/tools", true], ["/tasks/", true], ["/chat", false], ["/tools/x", false],
  ])("the App group on %s: %s", (path, active) => {
    expect(isAppGroupActive(path)).toBe(active);
  });

  it.each([
    ["/auth", "/auth/callback", "", true],
    ["/auth", "/auth/", "", true],
    ["/settings", "/settings", "", true],
    ["/settings", "/settings/", "?tab=auth", false],
    ["/settings", "/settings", "?x=1&tab=auth", false],
    ["/settings", "/settings", "?tab=general", true],
    ["/logs", "/chat", "", false],
  ])("%s on %s%s: %s", (item, path, search, active) => {
    expect(isNavigationItemActive(item, path, search)).toBe(active);
  });
});
