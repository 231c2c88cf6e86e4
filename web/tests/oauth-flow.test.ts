import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAuthServer, type AuthServer, type AuthServerOptions } from "../../tests/fixtures/oauth/auth-server.mjs";
import type { OAuthCallbackParams } from "@/lib/bridge";
import type { OAuthProjectAuth, OAuthState, OAuthTab } from "@/lib/oauth";
import { installShell } from "./support/fake-shell";
import { proxyRequest, redirectTarget } from "./support/loopback-proxy";

const DESKTOP_REDIRECT = "marrowdesk://oauth/callback";
const BROWSER_REDIRECT = `${window.location.origin}/auth/callback`;

let servers: AuthServer[] = [];
let folder: string;

async function server(options: AuthServerOptions = {}) {
  const started = await startAuthServer({ tokenFile: path.join(folder, "tokens.json"), ...options });
  servers.push(started);
  return started;
}

// Each test gets the bridge and the OAuth modules afresh, as a new page would.
async function fresh() {
  vi.resetModules();
  const oauth = await import("@/lib/oauth");
  const bridge = await import("@/lib/bridge");
  return { oauth, bridge };
}

function credentialStore() {
  const kept: Record<string, string> = {};
  return {
    kept,
    answers: {
      "plugin:credentials|get_all": () => ({ ...kept }),
      "plugin:credentials|set": ({ key, value }: Record<string, unknown>) => void (kept[key as string] = value as string),
      "plugin:credentials|delete": ({ key }: Record<string, unknown>) => void delete kept[key as string],
    },
  };
}

function desktopShell() {
  const store = credentialStore();
  const opened: string[] = [];
  const shell = installShell({
    ...store.answers,
    http_proxy: proxyRequest,
    open_external_url: ({ url }) => void opened.push(url as string),
  });
  return { ...shell, store, opened };
}

// A tab store holding the given tabs; updates merge into the tab's auth as the real one does.
function tabStore(tabs: OAuthTab[]) {
  const updates: Array<[string, Partial<OAuthProjectAuth>]> = [];
  return {
    updates,
    getTab: (id: string) => tabs.find((tab) => tab.id === id),
    getTabByProjectPath: (projectPath: string) => tabs.find((tab) => tab.projectPath === projectPath),
    updateTabAuth(id: string, members: Partial<OAuthProjectAuth>) {
      updates.push([id, members]);
      const tab = tabs.find((t) => t.id === id)!;
      tab.auth = { ...tab.auth, ...members };
    },
  };
}

const demoTab = (): OAuthTab => ({ id: "tab_1", projectPath: "/work/demo", projectName: "Demo", auth: {} });

type Modules = Awaited<ReturnType<typeof fresh>>;

// Discover, register and start; the authorization server answers at once with its redirect.
async function authorize({ oauth }: Modules, at: AuthServer, tab: OAuthTab, redirectUri: string) {
  const discovered = await oauth.runDiscovery(`${at.url}/mcp`);
  if (!discovered.ok) throw new Error(discovered.status);
  const registered = await oauth.registerOAuthClient(discovered.oauthState, "Test Studio", redirectUri);
  if (!registered.ok) throw new Error(registered.status);
  tab.auth = { ...tab.auth, oauthState: registered.oauthState };
  const start = await oauth.prepareAuthorization(tab, registered.oauthState, redirectUri);
  if (!start.ok) throw new Error(start.status);
  const location = await redirectTarget(start.url);
  const back = new URL(location!);
  const callback: OAuthCallbackParams = {
    code: back.searchParams.get("code"),
    state: back.searchParams.get("state"),
    error: back.searchParams.get("error"),
    error_description: back.searchParams.get("error_description"),
  };
  return { callback, state: registered.oauthState, url: start.url };
}

// A desktop flow of the demo tab, started and back from the browser, its callback not handled yet.
async function desktopFlow(options: AuthServerOptions = {}) {
  const at = await server(options);
  const shell = desktopShell();
  const modules = await fresh();
  await modules.bridge.loadSecrets();
  const tab = demoTab();
  const { callback } = await authorize(modules, at, tab, DESKTOP_REDIRECT);
  return { at, shell, modules, tab, callback };
}

const tokenRequests = (at: AuthServer) => at.requests.filter((r) => r.path === "/token");

function storedOAuthKeys() {
  const keys: string[] = [];
  for (const storage of [window.localStorage, window.sessionStorage]) {
    for (let i = 0; i < storage.length; i++) if (storage.key(i)!.startsWith("oauth_")) keys.push(storage.key(i)!);
  }
  return keys;
}

function logged(): string {
  return (["log", "warn", "error"] as const)
    .flatMap((level) => vi.mocked(console[level]).mock.calls.flat())
    .map((part) => (typeof part === "string" ? part : JSON.stringify(part)))
    .join("\n");
}

beforeEach(() => {
  folder = mkdtempSync(path.join(os.tmpdir(), "oauth-flow-"));
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  window.localStorage.clear();
  window.sessionStorage.clear();
});

afterEach(async () => {
  delete window.__MARROWDESK__;
  await Promise.all(servers.map((s) => s.close()));
  servers = [];
  rmSync(folder, { recursive: true, force: true });
});

describe("discovery against the loopback server", () => {
  it.each([
    ["metadata only at the path-inserted addresses", { rootMetadata: false }, ["/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-authorization-server/tenant"]],
    ["metadata only at the roots", { pathMetadata: false }, [
      "/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
      "/.well-known/oauth-authorization-server/tenant", "/.well-known/oauth-authorization-server",
    ]],
  ])("finds %s", async (_, options, asked) => {
    const at = await server(options);
    const { oauth } = await fresh();
    const outcome = await oauth.runDiscovery(`${at.url}/mcp`, { scopesSupported: ["announced"] });
    expect(outcome).toMatchObject({ ok: true, status: "✓ Discovery successful!" });
    const state = (outcome as { oauthState: OAuthState }).oauthState;
    expect(state.authServerMetadata?.token_endpoint).toBe(`${at.url}/token`);
    expect(state).toMatchObject({ authServerUrl: `${at.url}/mcp`, clientRegistration: null, currentToken: null, selectedScopes: ["announced"] });
    expect(at.requests.map((r) => r.path)).toEqual(asked);
  });

  it("reports a missing document directly and through the proxy", async () => {
    const at = await server({ pathMetadata: false, rootMetadata: false });
    let { oauth } = await fresh();
    expect(await oauth.runDiscovery(at.url)).toEqual({
      ok: false,
      status: "Discovery failed: CORS error - OAuth discovery requires the desktop app. Error: HTTP 404: Not Found",
    });
    const shell = desktopShell();
    ({ oauth } = await fresh());
    expect(await oauth.runDiscovery(at.url)).toEqual({ ok: false, status: "Discovery failed: Discovery failed: HTTP 404" });
    expect(shell.calls.filter(([command]) => command === "http_proxy")).toHaveLength(1);
  });

  it("goes through the backend when the page's own request is refused", async () => {
    const at = await server();
    const shell = desktopShell();
    const { oauth } = await fresh();
    vi.spyOn(globalThis, "fetch").mockRejectedValue(new TypeError("Load failed"));
    const outcome = await oauth.runDiscovery(`${at.url}/mcp`);
    expect(outcome.ok).toBe(true);
    const proxied = shell.calls.filter(([command]) => command === "http_proxy").map(([, args]) => args);
    expect(proxied).toEqual([
      { url: `${at.url}/.well-known/oauth-protected-resource/mcp`, method: "GET", headers: {}, body: null },
      { url: `${at.url}/.well-known/oauth-authorization-server/tenant`, method: "GET", headers: {}, body: null },
    ]);
  });

  it("reads the addresses a server announced as they are", async () => {
    const at = await server({ pathMetadata: false, issuerPath: "" });
    const { oauth } = await fresh();
    const state = await oauth.discoverAnnouncedOAuth({
      port: 4321,
      scopesSupported: [],
      wellKnownEndpoints: {
        protectedResource: `${at.url}/.well-known/oauth-protected-resource`,
        authorizationServer: `${at.url}/.well-known/oauth-authorization-server`,
      },
    });
    expect(state).toMatchObject({ authServerUrl: "http://localhost:4321", selectedScopes: ["tools:call"], clientRegistration: null });
    expect(state.authServerMetadata?.registration_endpoint).toBe(`${at.url}/register`);
    expect(at.requests.map((r) => r.path)).toEqual(["/.well-known/oauth-protected-resource", "/.well-known/oauth-authorization-server"]);
  });

  it("uses metadata for an HTTP server only when it names that server, wherever it is served", async () => {
    const SERVER = "http://localhost:19160/mcp";
    const other = await server();
    const { oauth } = await fresh();
    const announced = (at: string) => ({ type: "www_authenticate", resourceUri: SERVER, wellKnownEndpoints: { protectedResource: `${at}/.well-known/oauth-protected-resource/mcp` } });
    // The document names another server: nothing more is asked, of its authorization server neither.
    for (const outcome of [await oauth.runAnnouncedDiscovery(announced(other.url), SERVER), await oauth.runDiscovery(`${other.url}/mcp`, null, SERVER)]) {
      expect(outcome.ok).toBe(false);
      expect(outcome.status).toContain(`${other.url}/mcp`);
      expect(outcome.status).toContain(SERVER);
    }
    expect(other.requests.map((r) => r.path)).toEqual(["/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource/mcp"]);
    // On another origin, naming the server itself (in another canonical spelling).
    const elsewhere = await server({ resourceExtra: { resource: "http://LOCALHOST:19160/mcp/" } });
    const outcome = await oauth.runAnnouncedDiscovery(announced(elsewhere.url), SERVER);
    expect(outcome).toMatchObject({ ok: true, status: "✓ Discovery successful!" });
  });

  it("signs in by a log line's announcement, whose made-up resource is only the origin, for any path there", async () => {
    const at = await server({ host: "localhost", issuerPath: "", pathMetadata: false });
    const { oauth } = await fresh();
    const port = Number(new URL(at.url).port);
    const composed = {
      type: "oauth_discovery", port, resourceUri: `http://localhost:${port}`, authorizationServers: [`http://localhost:${port}`], scopesSupported: ["read", "write"],
      wellKnownEndpoints: {
        authorizationServer: `http://localhost:${port}/.well-known/oauth-authorization-server`,
        protectedResource: `http://localhost:${port}/.well-known/oauth-protected-resource`,
      },
    };
    const outcome = await oauth.runAnnouncedDiscovery(composed);
    expect(outcome).toMatchObject({ ok: true, oauthState: { resourceMetadata: { resource: `http://localhost:${port}/mcp` } } });
    // A server's own statement of its resource is held to: another path is refused.
    const stated = await oauth.runAnnouncedDiscovery({ ...composed, resourceUri: `http://localhost:${port}/other` });
    expect(stated).toMatchObject({ ok: false, status: expect.stringContaining(`http://localhost:${port}/mcp, not for this server http://localhost:${port}/other`) });
  });

  it.each([
    ["from the address typed", (oauth: Modules["oauth"], at: AuthServer) => oauth.runDiscovery(`${at.url}/mcp`), "/tenant"],
    ["from the addresses announced", (oauth: Modules["oauth"], at: AuthServer) => oauth.runAnnouncedDiscovery({
      type: "www_authenticate", resourceUri: `${at.url}/mcp`,
      wellKnownEndpoints: { protectedResource: `${at.url}/.well-known/oauth-protected-resource/mcp`, authorizationServer: `${at.url}/.well-known/oauth-authorization-server/tenant` },
    }), "/tenant"],
  ])("refuses metadata claiming another issuer %s, naming both, before anything is registered", async (_, discover, issuerPath) => {
    const at = await server({ serverExtra: { issuer: "https://accounts.example.com" } });
    const { oauth } = await fresh();
    const outcome = await discover(oauth, at);
    expect(outcome.ok).toBe(false);
    expect(outcome.status).toContain("names the issuer https://accounts.example.com, not ");
    expect(outcome.status).toContain(`${at.url}${issuerPath}`);
    expect(at.requests.every((r) => r.path.startsWith("/.well-known/"))).toBe(true);
  });

  it("finds the metadata of a server whose challenge named none at its well-known addresses, only where it names the server", async () => {
    const at = await server({ resourcePath: "/v1/mcp" });
    const { oauth } = await fresh();
    expect(await oauth.wellKnownResourceMetadata(`${at.url}/v1/mcp`)).toEqual({ address: `${at.url}/.well-known/oauth-protected-resource/v1/mcp` });
    const rooted = await server({ resourcePath: "/v1/mcp", pathMetadata: false });
    expect(await oauth.wellKnownResourceMetadata(`${rooted.url}/v1/mcp`)).toEqual({ address: `${rooted.url}/.well-known/oauth-protected-resource` });
    expect(rooted.requests.map((r) => r.path)).toEqual(["/.well-known/oauth-protected-resource/v1/mcp", "/.well-known/oauth-protected-resource"]);
    // A document for another path of the origin is not the server's: its refusal says why.
    expect(await oauth.wellKnownResourceMetadata(`${at.url}/v2/mcp`)).toEqual({
      refusal: expect.stringContaining(`The protected-resource metadata is for ${at.url}/v1/mcp, not for this server ${at.url}/v2/mcp`),
    });
    const none = await server({ pathMetadata: false, rootMetadata: false });
    expect(await oauth.wellKnownResourceMetadata(`${none.url}/mcp`)).toBeNull();
  });

  it.each([
    ["no authorization server", { resourceExtra: { authorization_servers: [] } }, "Discovery failed: Invalid URL", 1],
    ["a remote plain-http authorization server", { resourceExtra: { authorization_servers: ["http://auth.example.test/"] } },
      "Discovery failed: The authorization server http://auth.example.test/ is not https or a loopback http address", 1],
  ])("refuses %s", async (_, options, status, requests) => {
    const at = await server(options);
    const { oauth } = await fresh();
    expect(await oauth.runDiscovery(`${at.url}/mcp`)).toEqual({ ok: false, status });
    expect(at.requests).toHaveLength(requests);
  });
});

describe("registration and start", () => {
  it("keeps the discovered state when the server refuses the registration", async () => {
    const at = await server({ refuseRegistration: "invalid_client_metadata" });
    const { oauth } = await fresh();
    const discovered = await oauth.runDiscovery(`${at.url}/mcp`);
    const state = (discovered as { oauthState: OAuthState }).oauthState;
    const outcome = await oauth.registerOAuthClient(state, "Test Studio", BROWSER_REDIRECT);
    expect(outcome).toEqual({ ok: false, status: "Registration failed: invalid_client_metadata" });
    expect(oauth.oauthPanel({ oauthState: state })).toBe("client");
    const sent = JSON.parse(at.requests.find((r) => r.path === "/register")!.body);
    expect(sent).toEqual({
      client_name: "Test Studio", redirect_uris: [BROWSER_REDIRECT], grant_types: ["authorization_code", "refresh_token"],
      response_types: ["code"], scope: "tools:call",
    });
  });

  it.each([
    ["registration endpoint", { registration_endpoint: "http://example.test/register" }, "register"],
    ["authorization endpoint", { authorization_endpoint: "http://example.test/authorize" }, "start"],
    ["token endpoint", { token_endpoint: "ftp://127.0.0.1/token" }, "start"],
  ])("sends nothing to a %s that is not https or loopback", async (what, serverExtra, step) => {
    const at = await server({ serverExtra });
    const { oauth } = await fresh();
    const discovered = await oauth.runDiscovery(`${at.url}/mcp`);
    let state = (discovered as { oauthState: OAuthState }).oauthState;
    if (step === "start") {
      state = { ...state, clientRegistration: { client_id: "typed" } };
      const outcome = await oauth.prepareAuthorization(demoTab(), state, BROWSER_REDIRECT);
      expect(outcome).toEqual({ ok: false, status: expect.stringMatching(new RegExp(`^Failed: The ${what} .* is not https or a loopback http address$`)) });
      expect(storedOAuthKeys()).toEqual([]);
    } else {
      const outcome = await oauth.registerOAuthClient(state, "Test Studio", BROWSER_REDIRECT);
      expect(outcome.status).toMatch(/^Registration failed: The registration endpoint http:\/\/example\.test\/register is not https/);
    }
    expect(at.requests.map((r) => r.path).filter((p) => !p.startsWith("/.well-known"))).toEqual([]);
  });
});

describe("the resource an HTTP server signs in for", () => {
  it("is the server's own address in canonical form at both endpoints; a kept state naming another server starts nothing", async () => {
    const at = await server({ resourceExtra: { resource: "http://localhost:19160" } });
    const modules = await fresh();
    const tab: OAuthTab = { ...demoTab(), serverUrl: "http://LOCALHOST:19160/mcp/" };
    const discovered = await modules.oauth.runAnnouncedDiscovery(
      { type: "www_authenticate", resourceUri: tab.serverUrl, wellKnownEndpoints: { protectedResource: `${at.url}/.well-known/oauth-protected-resource/mcp` } },
      tab.serverUrl,
    );
    if (!discovered.ok) throw new Error(discovered.status);
    const registered = await modules.oauth.registerOAuthClient(discovered.oauthState, "Test Studio", BROWSER_REDIRECT);
    if (!registered.ok) throw new Error(registered.status);
    tab.auth = { oauthState: registered.oauthState };
    const started = await modules.oauth.prepareAuthorization(tab, registered.oauthState, BROWSER_REDIRECT);
    if (!started.ok) throw new Error(started.status);
    expect(new URL(started.url).searchParams.get("resource")).toBe("http://localhost:19160/mcp");
    expect(new URL(started.url).searchParams.get("audience")).toBe("http://localhost:19160/mcp");
    const back = new URL((await redirectTarget(started.url))!);
    const outcome = await modules.oauth.completeAuthorization(
      { code: back.searchParams.get("code"), state: back.searchParams.get("state"), error: null, error_description: null }, tabStore([tab]), "browser");
    expect(outcome.ok).toBe(true);
    expect(new URLSearchParams(tokenRequests(at)[0].body).get("resource")).toBe("http://localhost:19160/mcp");

    const other = { ...registered.oauthState, resourceMetadata: { resource: "http://localhost:19120/mcp" } };
    const refused = await modules.oauth.prepareAuthorization(tab, other, BROWSER_REDIRECT);
    expect(refused).toEqual({ ok: false, status: expect.stringContaining("http://localhost:19120/mcp") });
  });
});

describe("two sign-ins at once", () => {
  it.each([
    ["in the order they were started", [0, 1]],
    ["the later one first", [1, 0]],
  ])("both returns, %s, save each tab's own token, with one authorization server", async (_, order) => {
    const at = await server();
    const shell = desktopShell();
    const modules = await fresh();
    await modules.bridge.loadSecrets();
    const tabs: OAuthTab[] = [demoTab(), { id: "tab_2", projectPath: "/work/other", projectName: "Other", auth: {} }];
    const returns: OAuthCallbackParams[] = [];
    for (const tab of tabs) returns.push((await authorize(modules, at, tab, DESKTOP_REDIRECT)).callback);
    const store = tabStore(tabs);
    for (const index of order) {
      const outcome = await modules.oauth.completeAuthorization(returns[index], store, "desktop");
      expect(outcome).toEqual({ ok: true, tabId: tabs[index].id, projectName: tabs[index].projectName, message: `✅ Authorization successful! Token saved to ${tabs[index].projectName}.` });
    }
    const [first, second] = tabs.map((tab) => tab.auth!.jwtToken!);
    expect(first).not.toBe(second);
    expect(at.tokens).toEqual(new Set([first, second]));
    // Each exchange was its own client's, with its own verifier.
    const exchanged = tokenRequests(at).map((r) => new URLSearchParams(r.body).get("client_id"));
    expect(exchanged).toEqual(order.map((index) => tabs[index].auth!.oauthState!.clientRegistration!.client_id));
    expect(shell.store.kept).toEqual({});
    expect(storedOAuthKeys()).toEqual([]);
    // A return delivered again finds no flow.
    expect(await modules.oauth.completeAuthorization(returns[0], store, "desktop")).toEqual({ ok: false, message: "" });
  });
});

describe("browser-mode return", () => {
  it.each(["none", "client_secret_post", "client_secret_basic"] as const)(
    "exchanges the code of a client authenticating with %s and saves the token to the tab",
    async (authMethod) => {
      const at = await server({ authMethod });
      const modules = await fresh();
      const tab = demoTab();
      const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
      expect(Object.keys(window.localStorage).sort()).toEqual(["oauth_redirect_uri", "oauth_tab_id"]);
      const verifier = JSON.parse(window.sessionStorage.getItem("oauth_code_verifier_tab_1")!).value as string;
      expect(window.sessionStorage.getItem("oauth_flow_context_tab_1")).not.toContain(verifier);

      const tabs = tabStore([tab]);
      const outcome = await modules.oauth.completeAuthorization(callback, tabs, "browser");
      expect(outcome).toEqual({ ok: true, tabId: "tab_1", projectName: "Demo", message: "Authorization successful! Redirecting..." });
      const [[id, saved]] = tabs.updates;
      expect(id).toBe("tab_1");
      expect(at.tokens.has(saved.jwtToken!)).toBe(true);
      expect(saved.oauthState?.currentToken).toMatchObject({ access_token: saved.jwtToken, token_type: "Bearer" });
      const [exchange] = tokenRequests(at);
      const form = new URLSearchParams(exchange.body);
      expect(form.get("resource")).toBe(`${at.url}/mcp`);
      expect(form.get("redirect_uri")).toBe(BROWSER_REDIRECT);
      expect(storedOAuthKeys()).toEqual([]);

      const secret = (tab.auth?.oauthState?.clientRegistration?.client_secret as string | undefined) ?? "no secret";
      const text = logged();
      for (const value of [callback.code!, callback.state!, verifier, saved.jwtToken!, secret]) expect(text).not.toContain(value);
    },
  );

  it("after a reload finds the project by the path kept for the flow", async () => {
    const at = await server();
    const modules = await fresh();
    const { callback } = await authorize(modules, at, demoTab(), BROWSER_REDIRECT);
    const reopened: OAuthTab = { id: "tab_reopened", projectPath: "/work/demo", projectName: "Demo", auth: {} };
    const tabs = tabStore([{ id: "tab_other", projectPath: "/work/other", projectName: "Other", auth: {} }, reopened]);
    const outcome = await modules.oauth.completeAuthorization(callback, tabs, "browser");
    expect(outcome).toMatchObject({ ok: true, tabId: "tab_reopened" });
    expect(at.tokens.has(reopened.auth!.jwtToken!)).toBe(true);
  });

  it("takes the tab-less state and verifier when the tab's own are not both there; the state must still match", async () => {
    const at = await server();
    const modules = await fresh();
    const tab = demoTab();
    const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
    for (const name of ["oauth_state", "oauth_code_verifier"]) {
      window.sessionStorage.setItem(name, window.sessionStorage.getItem(`${name}_tab_1`)!);
    }
    window.sessionStorage.removeItem("oauth_state_tab_1");
    const tabs = tabStore([tab]);
    expect(await modules.oauth.completeAuthorization({ ...callback, state: "other" }, tabs, "browser")).toMatchObject({ ok: false });
    expect(await modules.oauth.completeAuthorization(callback, tabs, "browser")).toMatchObject({ ok: true, tabId: "tab_1" });
    expect(tokenRequests(at)).toHaveLength(1);
    expect(storedOAuthKeys()).toEqual([]);
  });

  it.each([
    ["tampered with", (c: OAuthCallbackParams) => ({ ...c, state: `${c.state}x` })],
    ["missing", (c: OAuthCallbackParams) => ({ ...c, state: null })],
  ])("refuses a callback whose state is %s before any request, and leaves the flow to the genuine one", async (_, alter) => {
    const at = await server();
    const modules = await fresh();
    const tab = demoTab();
    const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
    const tabs = tabStore([tab]);
    expect(await modules.oauth.completeAuthorization(alter(callback), tabs, "browser")).toEqual({
      ok: false,
      message: "Invalid state parameter. Possible CSRF attack.",
    });
    expect(tokenRequests(at)).toEqual([]);
    expect(await modules.oauth.completeAuthorization(callback, tabs, "browser")).toMatchObject({ ok: true });
    expect(tokenRequests(at)).toHaveLength(1);
  });

  it.each([
    ["the flow is older than ten minutes", () => {
      const now = Date.now();
      vi.spyOn(Date, "now").mockReturnValue(now + 10 * 60 * 1000 + 1);
    }, "The sign-in expired: start it again.", [], { tabId: "tab_1" }],
    ["the tab now holds another project", (tabs: OAuthTab[]) => void (tabs[0].projectPath = "/work/other"), "Project not found. Please try again.",
      ["oauth_code_verifier_tab_1", "oauth_state_tab_1"], {}],
  ])("makes no token request when %s; only an expired flow's secrets are gone", async (_, arrange, message, kept, named) => {
    const at = await server();
    const modules = await fresh();
    const tab = demoTab();
    const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
    const tabs = [tab];
    arrange(tabs);
    expect(await modules.oauth.completeAuthorization(callback, tabStore(tabs), "browser")).toEqual({ ok: false, message, ...named });
    expect(tokenRequests(at)).toEqual([]);
    expect(storedOAuthKeys().filter((key) => /^oauth_(state|code_verifier)_/.test(key)).sort()).toEqual(kept);
  });

  it("shows the token endpoint's refusal, logs its status and error text, and keeps the flow until an exchange succeeds", async () => {
    const at = await server();
    const modules = await fresh();
    const tab = demoTab();
    const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
    const entry = JSON.parse(window.sessionStorage.getItem("oauth_code_verifier_tab_1")!);
    const pendingKeys = storedOAuthKeys().sort();
    window.sessionStorage.setItem("oauth_code_verifier_tab_1", JSON.stringify({ ...entry, value: "x".repeat(43) }));
    expect(await modules.oauth.completeAuthorization(callback, tabStore([tab]), "browser")).toEqual({
      ok: false,
      message: "Token exchange failed: PKCE verification failed",
      tabId: "tab_1",
    });
    expect(storedOAuthKeys().sort()).toEqual(pendingKeys);
    expect(console.error).toHaveBeenCalledWith("[Global OAuth Handler] Token exchange failed:", {
      status: 400,
      error: "invalid_grant",
      error_description: "PKCE verification failed",
    });

    // A new authorization of the same tab succeeds and only then removes the pending values.
    const again = await authorize(modules, at, tab, BROWSER_REDIRECT);
    expect(await modules.oauth.completeAuthorization(again.callback, tabStore([tab]), "browser")).toMatchObject({ ok: true });
    expect(storedOAuthKeys()).toEqual([]);
  });
});

describe("desktop return", () => {
  it("one callback arriving three ways makes one token request", async () => {
    const at = await server({ authMethod: "client_secret_post" });
    const shell = desktopShell();
    const modules = await fresh();
    await modules.bridge.loadSecrets();
    const tab = demoTab();
    const { callback, url } = await authorize(modules, at, tab, DESKTOP_REDIRECT);
    expect(await modules.oauth.openAuthorization(url)).toBe("OAuth flow started in browser");
    expect(shell.opened).toEqual([url]);
    // The verifier, the state and the client's secret are in the credential store only.
    expect(Object.keys(shell.store.kept).sort()).toEqual(["oauth_client_secret_tab_1", "oauth_code_verifier_tab_1", "oauth_state_tab_1"]);
    const secrets = Object.values(shell.store.kept).map((entry) => JSON.parse(entry).value as string);
    const plain = JSON.stringify({ ...window.localStorage }) + JSON.stringify({ ...window.sessionStorage });
    for (const secret of secrets) expect(plain).not.toContain(secret);

    const tabs = tabStore([tab]);
    const gate = modules.oauth.createCallbackGate();
    let deliveries = 0;
    const outcomes: Array<Promise<unknown>> = [];
    const stop = modules.oauth.watchOAuthCallbacks((delivered) => {
      deliveries++;
      if (gate.admit(delivered)) outcomes.push(modules.oauth.completeAuthorization(delivered, tabs, "desktop"));
    });
    await vi.waitFor(() => expect(window.__MARROWDESK__!.listen).toHaveBeenCalledWith("oauth-callback", expect.any(Function)));
    shell.emit("oauth-callback", callback);
    window.dispatchEvent(new CustomEvent("oauth-callback", { detail: callback }));
    modules.bridge.storeOAuthCallback(callback);
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(deliveries).toBe(3));
    stop();

    expect(outcomes).toHaveLength(1);
    expect(await outcomes[0]).toEqual({ ok: true, tabId: "tab_1", projectName: "Demo", message: "✅ Authorization successful! Token saved to Demo." });
    expect(tokenRequests(at)).toHaveLength(1);
    const proxied = shell.calls.filter(([command, args]) => command === "http_proxy" && String(args.url).endsWith("/token"));
    expect(proxied).toHaveLength(1);
    expect(shell.store.kept).toEqual({});
    expect(at.tokens.has(tab.auth!.jwtToken!)).toBe(true);
  });

  it.each([
    ["desktop", "OAuth error: access_denied"],
    ["browser", "Authorization failed: access_denied"],
  ] as const)("%s: an error without a description shows its code", async (mode, message) => {
    const at = await server();
    if (mode === "desktop") desktopShell();
    const modules = await fresh();
    await modules.bridge.loadSecrets();
    const { callback } = await authorize(modules, at, demoTab(), mode === "desktop" ? DESKTOP_REDIRECT : BROWSER_REDIRECT);
    const denied = { code: null, state: callback.state, error: "access_denied", error_description: null };
    // The flow's own return: its tab's card says how it ended.
    expect(await modules.oauth.completeAuthorization(denied, tabStore([demoTab()]), mode)).toEqual({ ok: false, message, tabId: "tab_1" });
  });

  it.each([
    ["an error with any text", { code: null, state: null, error: "access_denied", error_description: "<img src=x> any text" }],
    ["a code", { code: "some-code", state: "some-state", error: null, error_description: null }],
  ])("a desktop return with %s that no flow waits for shows nothing and logs none of its values", async (_, link) => {
    const shell = desktopShell();
    const { oauth } = await fresh();
    expect(await oauth.completeAuthorization(link, tabStore([demoTab()]), "desktop")).toEqual({ ok: false, message: "" });
    expect(shell.calls.map(([command]) => command)).not.toContain("http_proxy");
    expect(logged()).not.toMatch(/any text|some-code|some-state|access_denied/);
  });

  it.each([
    ["session storage, with the flow's tab named", "sessionStorage", true],
    ["local storage, with no tab, redirect address or context stored", "localStorage", false],
  ] as const)("takes an older flow's plain tab-less state from %s and its plain verifier from the credential store", async (_, place, tabNamed) => {
    const at = await server();
    const shell = desktopShell();
    const modules = await fresh();
    await modules.bridge.loadSecrets();
    const tab = demoTab();
    const { callback, state } = await authorize(modules, at, tab, DESKTOP_REDIRECT);
    // What an older start left: plain values under the tab-less keys, none under the tab's own.
    const unwrap = (key: string) => JSON.parse(shell.store.kept[key]).value as string;
    window[place].setItem("oauth_state", unwrap("oauth_state_tab_1"));
    await modules.bridge.setSecret("oauth_code_verifier", unwrap("oauth_code_verifier_tab_1"));
    for (const key of ["oauth_state_tab_1", "oauth_code_verifier_tab_1"]) await modules.bridge.deleteSecret(key);
    if (!tabNamed) {
      for (const storage of [window.localStorage, window.sessionStorage]) {
        for (const key of ["oauth_tab_id", "oauth_redirect_uri", "oauth_flow_context_tab_1", "oauth_flow_tabs"]) storage.removeItem(key);
      }
    }
    const tabs = { ...tabStore([tab]), list: () => [tab], studioOAuthState: () => state };

    expect(await modules.oauth.completeAuthorization({ ...callback, state: "forged" }, tabs, "desktop"))
      .toEqual({ ok: false, message: "Invalid state parameter. Please try again." });
    expect(tokenRequests(at)).toEqual([]);

    const outcome = await modules.oauth.completeAuthorization(callback, tabs, "desktop");
    if (tabNamed) {
      expect(outcome).toEqual({ ok: true, tabId: "tab_1", projectName: "Demo", message: "✅ Authorization successful! Token saved to Demo." });
    } else {
      // No tab to save to: the token waits for the user's choice of project.
      expect(outcome).toMatchObject({ ok: true, tabId: null, received: { accessToken: expect.any(String) } });
    }
    const [exchange] = tokenRequests(at);
    expect(new URLSearchParams(exchange.body).get("redirect_uri")).toBe(DESKTOP_REDIRECT);
    expect(storedOAuthKeys()).toEqual([]);
    expect(shell.store.kept).toEqual({});
  });

  it("a tampered state stops before any request and leaves the flow in the credential store", async () => {
    const { at, shell, modules, tab, callback } = await desktopFlow();
    const before = shell.calls.length;
    const outcome = await modules.oauth.completeAuthorization({ ...callback, state: "forged" }, tabStore([tab]), "desktop");
    expect(outcome).toEqual({ ok: false, message: "Invalid state parameter. Please try again." });
    expect(shell.calls.slice(before).map(([command]) => command)).not.toContain("http_proxy");
    expect(tokenRequests(at)).toEqual([]);
    expect(Object.keys(shell.store.kept).sort()).toEqual(["oauth_code_verifier_tab_1", "oauth_state_tab_1"]);
  });
});

describe("signing in again", () => {
  const registrations = (at: AuthServer) => at.requests.filter((r) => r.path === "/register").length;
  const clientOf = (address: string) => new URL(address).searchParams.get("client_id");

  // A desktop tab signed in once, whose server has since been restarted: it forgot its clients and tokens.
  async function forgottenSession() {
    const { at, shell, modules, tab, callback } = await desktopFlow();
    expect(await modules.oauth.completeAuthorization(callback, tabStore([tab]), "desktop")).toMatchObject({ ok: true });
    at.clients.clear();
    at.tokens.clear();
    return { at, shell, modules, tab };
  }

  const startAgain = ({ oauth }: Modules, tab: OAuthTab) =>
    oauth.startSignIn({
      tab,
      state: tab.auth!.oauthState!,
      redirectUri: DESKTOP_REDIRECT,
      clientName: "Test Studio",
      save: (oauthState) => void (tab.auth = { ...tab.auth, oauthState }),
    });

  // The browser's step for the address the studio opened: the callback it comes back with.
  async function browserStep(address: string): Promise<OAuthCallbackParams> {
    const back = new URL((await redirectTarget(address))!);
    return { code: back.searchParams.get("code"), state: back.searchParams.get("state"), error: null, error_description: null };
  }
  const browserReturn = async ({ oauth }: Modules, address: string, tab: OAuthTab) =>
    oauth.completeAuthorization(await browserStep(address), tabStore([tab]), "desktop");

  it("for more scope asks for the held scopes and the refused ones, once: its token marks the step-up signed in", async () => {
    const { at, shell, modules, tab, callback } = await desktopFlow();
    expect(await modules.oauth.completeAuthorization(callback, tabStore([tab]), "desktop")).toMatchObject({ ok: true });
    tab.auth = { ...tab.auth, scopeStepUp: { scopes: ["tools:call", "mcp:write"], signedInWith: null, refusedAgain: false } };
    expect(await startAgain(modules, tab)).toBe("OAuth flow started in browser");
    const asked = new URL(shell.opened.at(-1)!);
    expect(asked.searchParams.get("scope")).toBe("tools:call mcp:write");
    expect(await browserReturn(modules, asked.href, tab)).toMatchObject({ ok: true });
    expect(tab.auth.scopeStepUp).toEqual({ scopes: ["tools:call", "mcp:write"], signedInWith: ["tools:call", "mcp:write"], refusedAgain: false });
    expect(at.tokens.has(tab.auth.jwtToken!)).toBe(true);
  });

  it("after a refusal, Authorize Session registers a new client before it opens the browser, and the return saves a token", async () => {
    const { at, shell, modules, tab } = await forgottenSession();
    const old = tab.auth!.oauthState!.clientRegistration!.client_id;
    tab.signInAsked = true;
    expect(await startAgain(modules, tab)).toBe("OAuth flow started in browser");
    expect(registrations(at)).toBe(2);
    const renewed = tab.auth!.oauthState!.clientRegistration!.client_id;
    expect(renewed).not.toBe(old);
    expect(at.clients.has(renewed)).toBe(true);
    expect(shell.opened.map(clientOf)).toEqual([renewed]);
    const outcome = await browserReturn(modules, shell.opened[0], tab);
    expect(outcome).toMatchObject({ ok: true, tabId: "tab_1" });
    expect(at.tokens.has(tab.auth!.jwtToken!)).toBe(true);
  });

  it("a first sign-in keeps the client it registered; one the authorization endpoint does not know is replaced before the browser opens", async () => {
    const at = await server();
    const shell = desktopShell();
    const modules = await fresh();
    const tab = { ...demoTab(), signInAsked: true };
    const discovered = await modules.oauth.runDiscovery(`${at.url}/mcp`);
    const registered = await modules.oauth.registerOAuthClient((discovered as { oauthState: OAuthState }).oauthState, "Test Studio", DESKTOP_REDIRECT);
    tab.auth = { oauthState: (registered as { oauthState: OAuthState }).oauthState };
    expect(await startAgain(modules, tab)).toBe("OAuth flow started in browser");
    expect(registrations(at)).toBe(1);

    at.clients.clear();
    expect(await startAgain(modules, tab)).toBe("OAuth flow started in browser");
    expect(registrations(at)).toBe(2);
    const renewed = tab.auth!.oauthState!.clientRegistration!.client_id;
    expect(shell.opened.map(clientOf).at(-1)).toBe(renewed);
    expect(at.clients.has(renewed)).toBe(true);
  });

  it("a refused client id on a server without registration is said plainly, and the browser stays closed", async () => {
    const at = await server({ serverExtra: { registration_endpoint: undefined } });
    const shell = desktopShell();
    const modules = await fresh();
    const discovered = await modules.oauth.runDiscovery(`${at.url}/mcp`);
    const state = modules.oauth.typedClientState((discovered as { oauthState: OAuthState }).oauthState, at.url, "typed-id", DESKTOP_REDIRECT);
    const tab = { ...demoTab(), auth: { oauthState: state } };
    expect(await startAgain(modules, tab)).toBe(
      "The authorization server refused the client id typed-id (invalid_client). It offers no registration: choose Reset and enter a client id it knows.",
    );
    expect(shell.opened).toEqual([]);
    expect(storedOAuthKeys()).toEqual([]);
  });

  it("a token endpoint that no longer knows the client: a new client and a new start, once", async () => {
    const { at, shell, modules, tab, callback } = await desktopFlow();
    at.clients.clear();
    const outcome = await modules.oauth.completeAuthorization(callback, tabStore([tab]), "desktop");
    expect(outcome).toMatchObject({ ok: false, message: "Token exchange failed: Client authentication failed", refusedClient: { renewedAlready: false } });
    const options = { redirectUri: DESKTOP_REDIRECT, clientName: "Test Studio", save: (oauthState: OAuthState) => void (tab.auth = { ...tab.auth, oauthState }) };
    const refusal = (outcome as { refusedClient: Parameters<Modules["oauth"]["signInAgainWithNewClient"]>[0] }).refusedClient;
    expect(await modules.oauth.signInAgainWithNewClient(refusal, "Token exchange failed", options)).toMatch(/^Token exchange failed\. The server answered invalid_client for the client id client_\S+: a new client was registered and the sign-in started again in the browser\.$/);
    expect(registrations(at)).toBe(2);
    expect(shell.opened.map(clientOf)).toEqual([tab.auth!.oauthState!.clientRegistration!.client_id]);

    // The new client refused as well: said plainly, and no third client.
    const back = await browserStep(shell.opened[0]);
    at.clients.clear();
    const again = await modules.oauth.completeAuthorization(back, tabStore([tab]), "desktop");
    const second = (again as { refusedClient: typeof refusal }).refusedClient;
    expect(second.renewedAlready).toBe(true);
    expect(await modules.oauth.signInAgainWithNewClient(second, "Token exchange failed", options)).toMatch(/refused the client id .* A newly registered client was refused too\.$/);
    expect(registrations(at)).toBe(2);
    expect(shell.opened).toHaveLength(1);
  });

});

describe("a return that finds no flow's tab", () => {
  const httpTab = (id: string, name: string, serverUrl: string): OAuthTab => ({ id, projectPath: `http://${name}`, projectName: name, serverUrl, isConnected: true, auth: {} });
  const CLOSED = "The sign-in's project is no longer open: nothing was exchanged or saved. Open the project and sign in again from its card.";

  // The flow of the HTTP tab Gone, whose tab is closed before its return; `open` are the tabs left.
  async function closedTabFlow() {
    const at = await server();
    desktopShell();
    const modules = await fresh();
    await modules.bridge.loadSecrets();
    const { callback } = await authorize(modules, at, httpTab("tab_gone", "Gone", `${at.url}/mcp`), DESKTOP_REDIRECT);
    const left = (open: OAuthTab[]) => ({ ...tabStore(open), list: () => open });
    return { at, modules, callback, left };
  }

  it.each([
    ["no tab", () => []],
    ["only tabs of other servers", () => [httpTab("tab_b", "Twice", "http://localhost:1/mcp"), { ...demoTab(), isConnected: true }]],
  ])("with %s open: its code is not exchanged, and it says the sign-in's project is no longer open", async (_, open) => {
    const { at, modules, callback, left } = await closedTabFlow();
    const tabs = left(open());
    expect(await modules.oauth.completeAuthorization(callback, tabs, "desktop")).toEqual({ ok: false, message: CLOSED });
    expect(tokenRequests(at)).toEqual([]);
    expect(tabs.updates).toEqual([]);
  });

  it("offers the token to the tabs of the server it was issued for, in any spelling of its address, and names where it came from", async () => {
    const { at, modules, callback, left } = await closedTabFlow();
    const { port } = new URL(at.url);
    const same = httpTab("tab_same", "Same", `http://LOCALHOST:${port}/mcp/`.replace("LOCALHOST", new URL(at.url).hostname.toUpperCase()));
    const other = httpTab("tab_other", "Other", `${at.url}/other`);
    const outcome = await modules.oauth.completeAuthorization(callback, left([other, same]), "desktop");
    expect(outcome).toMatchObject({ ok: true, tabId: null, received: { projectName: "Gone", server: `${at.url}/mcp`, resource: `${at.url}/mcp` } });
    expect(tokenRequests(at)).toHaveLength(1);
    expect(modules.oauth.receivingTabs([other, same], (outcome as { received: { resource: string } }).received.resource).map((t) => t.id)).toEqual(["tab_same"]);
  });

  it("after a restart (the flow's record gone with the page), says its project is no longer open, not that its client is unknown", async () => {
    const { at, modules, callback, left } = await closedTabFlow();
    // What a new page finds: the state and verifier in the credential store, the flow's tab named, its context gone.
    for (const key of Object.keys(window.sessionStorage)) if (key.startsWith("oauth_flow_")) window.sessionStorage.removeItem(key);
    expect(await modules.oauth.completeAuthorization(callback, { ...left([]), studioOAuthState: () => null }, "desktop")).toEqual({ ok: false, message: CLOSED });
    expect(tokenRequests(at)).toEqual([]);
  });
});

describe("a return after its flow's values expired", () => {
  it("says the sign-in expired on the flow's card, each time it comes, and sends nothing", async () => {
    const { at, modules, tab, callback } = await desktopFlow();
    const now = Date.now();
    const clock = vi.spyOn(Date, "now").mockReturnValue(now + 615_000);
    try {
      for (let delivery = 0; delivery < 2; delivery++) {
        expect(await modules.oauth.completeAuthorization(callback, tabStore([tab]), "desktop"))
          .toEqual({ ok: false, message: "The sign-in expired: start it again.", tabId: "tab_1" });
      }
    } finally {
      clock.mockRestore();
    }
    expect(tokenRequests(at)).toEqual([]);
    expect(tab.auth?.jwtToken).toBeUndefined();
  });

  it("a card that said the sign-in started in the browser says it expired once the values have", async () => {
    vi.useFakeTimers();
    try {
      const { oauth } = await fresh();
      oauth.setSignInStatus("tab_1", "OAuth flow started in browser");
      oauth.setSignInStatus("tab_2", "OAuth flow started in browser");
      oauth.setSignInStatus("tab_2", "✅ Authorization successful! Token saved to Two.");
      vi.advanceTimersByTime(oauth.PENDING_AUTHORIZATION_TTL_MS - 1);
      expect(oauth.useSignInStatus.getState().byTab.tab_1.text).toBe("OAuth flow started in browser");
      vi.advanceTimersByTime(1);
      expect(oauth.useSignInStatus.getState().byTab.tab_1.text).toBe("The sign-in expired: start it again.");
      expect(oauth.useSignInStatus.getState().byTab.tab_2.text).toBe("✅ Authorization successful! Token saved to Two.");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("a token of a type the studio does not speak", () => {
  it.each([
    ["DPoP", false],
    ["pop", false],
    ["bearer", true],
    ["BEARER", true],
  ])("%s: used %s", async (tokenType, used) => {
    const { modules, tab, callback } = await desktopFlow({ tokenType });
    const outcome = await modules.oauth.completeAuthorization(callback, tabStore([tab]), "desktop");
    if (used) {
      expect(outcome).toMatchObject({ ok: true, tabId: "tab_1" });
      return;
    }
    expect(outcome).toEqual({
      ok: false,
      tabId: "tab_1",
      message: `The token endpoint issued a token of type "${tokenType}", which the studio does not use: it sends only bearer tokens. Nothing was saved.`,
    });
    expect(tab.auth?.jwtToken).toBeUndefined();
    expect(tab.auth?.oauthState?.currentToken).toBeNull();
  });
});

describe("the loopback fixtures", () => {
  it("answers CORS for the application's origin only", async () => {
    const at = await server();
    const preflight = await fetch(`${at.url}/token`, {
      method: "OPTIONS",
      headers: { Origin: "marrowdesk-app://localhost", "Access-Control-Request-Method": "POST" },
    });
    expect(preflight.headers.get("access-control-allow-origin")).toBe("marrowdesk-app://localhost");
    expect(preflight.headers.get("access-control-allow-headers")).toContain("Authorization");
    const foreign = await fetch(`${at.url}/.well-known/oauth-protected-resource`, { headers: { Origin: "http://evil.test" } });
    expect(foreign.headers.get("access-control-allow-origin")).toBeNull();
  });

  it("the protected MCP server runs a tool only with a token the authorization server issued", async () => {
    const at = await server();
    const modules = await fresh();
    const tab = demoTab();
    const { callback } = await authorize(modules, at, tab, BROWSER_REDIRECT);
    await modules.oauth.completeAuthorization(callback, tabStore([tab]), "browser");
    const token = tab.auth!.jwtToken!;

    const fixture = path.resolve(__dirname, "../../tests/fixtures/oauth/protected-mcp-server.mjs");
    const child = spawn(process.execPath, [fixture, "--token-file", path.join(folder, "tokens.json")], { stdio: ["pipe", "pipe", "inherit"] });
    const replies = new Map<number, (message: Record<string, unknown>) => void>();
    readline.createInterface({ input: child.stdout! }).on("line", (line) => {
      const message = JSON.parse(line);
      replies.get(message.id)?.(message);
    });
    let next = 1;
    const call = (method: string, params: Record<string, unknown>) =>
      new Promise<Record<string, unknown>>((resolve) => {
        const id = next++;
        replies.set(id, resolve);
        child.stdin!.write(`${JSON.stringify({ jsonrpc: "2.0", id, method, params })}\n`);
      });
    try {
      expect(await call("initialize", { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "t", version: "1" } })).toMatchObject({
        result: { capabilities: { tools: {} } },
      });
      const echo = (meta?: Record<string, unknown>) => call("tools/call", { name: "protected_echo", arguments: { message: "hi" }, ...(meta ? { _meta: meta } : {}) });
      expect(await echo()).toMatchObject({ result: { isError: true } });
      expect(await echo({ token: "at_made_up" })).toMatchObject({ result: { isError: true } });
      expect(await echo({ token })).toEqual({ jsonrpc: "2.0", id: 4, result: { content: [{ type: "text", text: "authorized: hi" }] } });
    } finally {
      child.kill();
    }
  });
});
