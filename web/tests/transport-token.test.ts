import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAuthServer, type AuthServer } from "../../tests/fixtures/oauth/auth-server.mjs";
import {
  API_KEY_NOT_SENT_TEXT, CREDENTIALS_ASKED_TEXT, addProject, connectTab, installConnectionApi, reconnectWithToken, watchRefusedRequests,
} from "@/components/project-shell";
import { asksForSignIn, pendingStepUp, refusalResourceMetadata } from "@/lib/oauth";
import { withBearerToken } from "@/lib/shell-logic/http-headers";
import { useProjectTabStore, useStudioStore, type ProjectAuth, type ProjectRecord } from "@/lib/stores";
import { connectionTable } from "./support/connection-api";
import { installShell } from "./support/fake-shell";

const http = (name: string, headers?: Record<string, string>): ProjectRecord => ({
  name, path: `http://${name}`, connectionType: "http", url: `http://127.0.0.1:9/${name}/mcp`, headers,
  hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "2026-01-01T00:00:00.000Z",
});

const METADATA = "http://localhost:3000/.well-known/oauth-protected-resource/mcp";
// The backend's text for a refused connect that names its metadata.
const REFUSED =
  `Streamable HTTP returned status=401, ct=application/json, resource_metadata="${METADATA}"; ` +
  "SSE connection closed before sending endpoint: stream status=401 Unauthorized, Stream ended";

const tabOf = (name: string) => useProjectTabStore.getState().tabs.find((t) => t.project.name === name)!;
const setAuth = (name: string, auth: ProjectAuth) => useProjectTabStore.getState().updateTabAuth(tabOf(name).id, auth);

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
  installShell({ "plugin:credentials|set": () => null, "plugin:credentials|delete": () => null });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: [] });
  useStudioStore.setState({ connection: { connected: false, status: "disconnected" } });
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("the bearer header of an HTTP connect", () => {
  it.each([
    ["no token: the headers as they are", { "X-Trace": "1" }, undefined, { "X-Trace": "1" }],
    ["no headers", undefined, "t1", { Authorization: "Bearer t1" }],
    ["other headers are kept", { "X-Trace": "1" }, "t1", { "X-Trace": "1", Authorization: "Bearer t1" }],
    // The tab's token, given on the Authentication page or by a sign-in, replaces the server's own.
    ["in place of the server's own header", { Authorization: "Bearer wrong", "X-Trace": "1" }, "t1", { "X-Trace": "1", Authorization: "Bearer t1" }],
    ["of any scheme and letter case", { authorization: "Basic abc" }, "t1", { Authorization: "Bearer t1" }],
    ["no token: the server's own header", { Authorization: "Bearer own" }, undefined, { Authorization: "Bearer own" }],
  ])("%s", (_, headers, token, sent) => {
    expect(withBearerToken(headers, token)).toEqual(sent);
  });

  it("each tab's token goes only to its own server, on the connect and on every reconnect", async () => {
    const { api } = connectionTable((key) => (key === "http://B" ? "refused" : undefined));
    installConnectionApi(api);
    await addProject(http("A"));
    await addProject(http("B", { "X-Trace": "b" }));
    await addProject(http("C", { Authorization: "Bearer own-c" }));
    setAuth("A", { jwtToken: "token-a" });
    setAuth("B", { oauthState: { currentToken: { access_token: "oauth-b" } } });
    setAuth("C", { jwtToken: "token-c" });
    const sent = vi.mocked(api.connectToHttpServer);
    sent.mockClear();

    for (const name of ["A", "B", "C", "A"]) await connectTab(tabOf(name).id);
    expect(sent.mock.calls.map(([name, , headers]) => [name, headers])).toEqual([
      ["A", { Authorization: "Bearer token-a" }],
      ["B", { "X-Trace": "b", Authorization: "Bearer oauth-b" }],
      ["C", { Authorization: "Bearer token-c" }],
      ["A", { Authorization: "Bearer token-a" }],
    ]);
    // The studio-wide token is never sent to a server.
    useStudioStore.setState({ jwtToken: "studio-wide" } as never);
    sent.mockClear();
    await addProject(http("D"));
    expect(sent.mock.calls[0][2]).toBeUndefined();
  });

  it("after a sign-in a connected tab connects again with its token, and the active tab stays active", async () => {
    const table = connectionTable();
    installConnectionApi(table.api);
    await addProject(http("A"));
    await addProject(http("B"));
    expect(table.active()).toBe("http://B");
    setAuth("A", { jwtToken: "fresh" });
    await reconnectWithToken(tabOf("A").id);
    expect(table.api.disconnectProject).toHaveBeenCalledWith("http://A");
    expect(vi.mocked(table.api.connectToHttpServer).mock.calls.at(-1)?.[2]).toEqual({ Authorization: "Bearer fresh" });
    expect(tabOf("A").isConnected).toBe(true);
    expect(table.active()).toBe("http://B");
  });
});

describe("a connect refused with 401", () => {
  it.each([
    [REFUSED, METADATA],
    [REFUSED.replace("ct=application/json", "ct=application/json; charset=utf-8"), METADATA],
    ["Streamable HTTP returned status=401, ct=application/json; SSE connection closed", null],
    ['Streamable HTTP returned status=500, ct=text/plain, resource_metadata="http://localhost:1/x"', null],
    ['Streamable HTTP returned status=401, ct=, resource_metadata="http://example.com/x"; …', null],
  ])("%s names its metadata: %s", (text, metadata) => {
    expect(refusalResourceMetadata(text)).toBe(metadata);
  });

  it("leaves the discovery on its tab", async () => {
    const { api } = connectionTable((key) => (key === "http://Locked" ? REFUSED : undefined));
    installConnectionApi(api);
    await addProject(http("Open"));
    await addProject(http("Locked"));
    const locked = tabOf("Locked");
    expect(locked.isConnected).toBe(false);
    expect(locked.auth.oauthDiscovery).toMatchObject({
      type: "www_authenticate",
      port: 3000,
      wellKnownEndpoints: { protectedResource: METADATA },
    });
  });
});

describe("a connected tab whose server refuses a request", () => {
  const refused = (challenge: string) => `HTTP 401: {"error":"invalid_token","error_description":"Invalid or expired token"}${challenge}`;

  it.each([
    ["a 401 naming its metadata", refused(`, resource_metadata="${METADATA}"`), {}, true],
    ["a 401 naming nothing, from a server whose OAuth the tab knows", refused(""), { oauthDiscovery: { type: "www_authenticate" } }, true],
    ["a 401 naming nothing, OAuth unknown", refused(""), {}, false],
    ["a 403 for another reason", `HTTP 403: {}, resource_metadata="${METADATA}"`, {}, false],
  ])("%s: waits for a sign-in as a refused connect does: %s", async (_, message, auth, asks) => {
    const table = connectionTable();
    installConnectionApi(table.api);
    await addProject(http("A"));
    setAuth("A", { jwtToken: "stale", ...(auth as ProjectAuth) });
    const stop = watchRefusedRequests();
    table.refuse("http://A", message);
    await vi.waitFor(() => expect(vi.mocked(table.api.disconnectProject).mock.calls.length).toBe(asks ? 1 : 0));
    stop();
    const tab = tabOf("A");
    expect(tab.isConnected).toBe(!asks);
    expect(asksForSignIn(tab)).toBe(asks);
    expect(useStudioStore.getState().connection.status).toBe(asks ? "disconnected" : "connected");
    if (asks) {
      expect(tab.connectionError).toBe(message);
      expect(tab.auth.jwtToken).toBe("stale");
      expect(tab.auth.oauthDiscovery).toBeTruthy();
    }
  });

  it("a server that asked for a sign-in first enters Recent once it connects, with no token in the record", async () => {
    let locked = true;
    const table = connectionTable((key) => (key === "http://Locked" && locked ? REFUSED : undefined));
    installConnectionApi(table.api);
    await addProject(http("Locked"));
    expect(useProjectTabStore.getState().recentProjects).toEqual([]);
    locked = false;
    setAuth("Locked", { jwtToken: "secret-token" });
    await reconnectWithToken(tabOf("Locked").id);
    const recent = useProjectTabStore.getState().recentProjects;
    expect(recent.map((r) => r.path)).toEqual(["http://Locked"]);
    expect(recent[0].lastConnected).not.toBe("2026-01-01T00:00:00.000Z");
    expect(localStorage.getItem("marrowdesk_recent_projects")).not.toContain("secret-token");
    // Later connects of the tab leave the list as it is.
    useProjectTabStore.getState().removeRecentProject("http://Locked");
    await connectTab(tabOf("Locked").id);
    expect(useProjectTabStore.getState().recentProjects).toEqual([]);
  });
});

describe("a server that asks for more scope", () => {
  const SCOPED = `, error="insufficient_scope", scope="mcp:tools mcp:write", resource_metadata="${METADATA}"`;
  const refusedCall = `HTTP 403: {"error":"insufficient_scope"}${SCOPED}`;
  const refusedConnect = `Streamable HTTP returned status=403, ct=application/json${SCOPED}; SSE connection closed before sending endpoint: stream status=403 Forbidden`;
  const signedIn = { jwtToken: "t1", oauthState: { selectedScopes: ["mcp:tools"], currentToken: { access_token: "t1" } } };

  it("a refused call keeps the tab connected and asks for a sign-in with more scope, once again at most", async () => {
    const table = connectionTable();
    installConnectionApi(table.api);
    await addProject(http("A"));
    setAuth("A", signedIn);
    const stop = watchRefusedRequests();
    table.refuse("http://A", refusedCall);
    await vi.waitFor(() => expect(tabOf("A").auth.scopeStepUp).toBeTruthy());
    expect(tabOf("A")).toMatchObject({ isConnected: true, connectionError: null });
    expect(table.api.disconnectProject).not.toHaveBeenCalled();
    expect(pendingStepUp(tabOf("A").auth)?.scopes).toEqual(["mcp:tools", "mcp:write"]);
    // The step-up sign-in's token is refused the same way: said, and no sign-in is asked for.
    setAuth("A", { scopeStepUp: { ...tabOf("A").auth.scopeStepUp!, signedInWith: ["mcp:tools", "mcp:write"] } });
    table.refuse("http://A", refusedCall);
    await vi.waitFor(() => expect(tabOf("A").auth.scopeStepUp?.refusedAgain).toBe(true));
    stop();
    expect(tabOf("A").isConnected).toBe(true);
    expect(pendingStepUp(tabOf("A").auth)).toBeNull();
  });

  it("a connect refused for want of scope asks for the sign-in; refused again after it, it says so in plain words", async () => {
    const table = connectionTable((key) => (key === "http://A" ? refusedConnect : undefined));
    installConnectionApi(table.api);
    await addProject(http("A"));
    setAuth("A", signedIn);
    await connectTab(tabOf("A").id);
    expect(asksForSignIn(tabOf("A"))).toBe(true);
    expect(pendingStepUp(tabOf("A").auth)?.scopes).toEqual(["mcp:tools", "mcp:write"]);
    setAuth("A", { scopeStepUp: { ...tabOf("A").auth.scopeStepUp!, signedInWith: ["mcp:tools", "mcp:write"] } });
    await connectTab(tabOf("A").id);
    const tab = tabOf("A");
    expect(asksForSignIn(tab)).toBe(false);
    expect(tab.connectionError).toMatch(/^The server refused the token of the new sign-in for want of the permission mcp:write again.*\nStreamable HTTP returned status=403/s);
  });
});

describe("a bearer token the server refuses", () => {
  const REFUSED_PLAIN = "Streamable HTTP returned status=401, ct=application/json; SSE connection closed before sending endpoint: stream status=401 Unauthorized";

  it.each([
    ["set on the tab", undefined, { jwtToken: "wrong" }, "Change the token on the Authentication page."],
    ["typed with the server", { Authorization: "Bearer wrong" }, {}, "set the right token on the Authentication page, which is sent in its place from the next connect."],
  ])("%s: says the server refused it and where it is changed, the technical text below", async (_, headers, auth, where) => {
    const table = connectionTable((key) => (key === "http://A" ? REFUSED_PLAIN : undefined));
    installConnectionApi(table.api);
    await addProject(http("A", headers));
    setAuth("A", auth);
    await connectTab(tabOf("A").id);
    const [first, technical] = tabOf("A").connectionError!.split("\n");
    expect(first).toMatch(/^The server refused the bearer token \(HTTP 401\)\./);
    expect(first.endsWith(where)).toBe(true);
    expect(technical).toBe(REFUSED_PLAIN);
  });

  it("a refusal without a token sent says the server asks for credentials and where they are given", async () => {
    const table = connectionTable((key) => (key === "http://A" ? REFUSED_PLAIN : undefined));
    installConnectionApi(table.api);
    await addProject(http("A"));
    expect(tabOf("A").connectionError).toBe(`${CREDENTIALS_ASKED_TEXT}\n${REFUSED_PLAIN}`);
    expect(tabOf("A").connectionError).toContain("add it again with that header under Custom Headers");
    expect(asksForSignIn(tabOf("A"))).toBe(false);
    // A key set on the Authentication page is said not to have gone on the connection.
    setAuth("A", { apiKey: "page-key" });
    await connectTab(tabOf("A").id);
    expect(tabOf("A").connectionError).toBe(`${CREDENTIALS_ASKED_TEXT} ${API_KEY_NOT_SENT_TEXT}\n${REFUSED_PLAIN}`);
  });
});

describe("a 401 whose Bearer challenge names no metadata", () => {
  let at: AuthServer | null = null;
  afterEach(async () => {
    await at?.close();
    at = null;
  });
  const REFUSED_BEARER = 'Streamable HTTP returned status=401, ct=application/json, challenge="Bearer"; SSE connection closed before sending endpoint: stream status=401 Unauthorized';
  const httpAt = (name: string, url: string): ProjectRecord => ({ ...http(name), url });

  it.each([
    ["at the server's path-inserted address", {}, "/.well-known/oauth-protected-resource/mcp"],
    ["at the root of its origin", { pathMetadata: false }, "/.well-known/oauth-protected-resource"],
  ])("offers the sign-in when a document that names the server is found %s", async (_, options, found) => {
    at = await startAuthServer({ allowedOrigins: [window.location.origin], ...options });
    const table = connectionTable((key) => (key === "http://Quiet" ? REFUSED_BEARER : undefined));
    installConnectionApi(table.api);
    await addProject(httpAt("Quiet", `${at.url}/mcp`));
    const tab = tabOf("Quiet");
    expect(tab.auth.oauthDiscovery).toMatchObject({ type: "www_authenticate", wellKnownEndpoints: { protectedResource: `${at.url}${found}` }, metadataAtWellKnown: true });
    expect(asksForSignIn(tab)).toBe(true);
    expect(tab.connectionError).toBe(REFUSED_BEARER);
  });

  it("says why the document found there is not used when it names another server", async () => {
    at = await startAuthServer({ allowedOrigins: [window.location.origin], resourceExtra: { resource: "http://localhost:1/mcp" } });
    const table = connectionTable((key) => (key === "http://Quiet" ? REFUSED_BEARER : undefined));
    installConnectionApi(table.api);
    await addProject(httpAt("Quiet", `${at.url}/mcp`));
    const tab = tabOf("Quiet");
    expect(tab.auth.oauthDiscovery).toBeUndefined();
    expect(asksForSignIn(tab)).toBe(false);
    const [first, technical] = tab.connectionError!.split("\n");
    expect(first).toMatch(new RegExp(`^The protected-resource metadata is for http://localhost:1/mcp, not for this server ${at.url}/mcp: `));
    expect(technical).toBe(REFUSED_BEARER);
  });

  it("says the server asks for credentials when no document is served there", async () => {
    at = await startAuthServer({ allowedOrigins: [window.location.origin], pathMetadata: false, rootMetadata: false });
    const table = connectionTable((key) => (key === "http://Quiet" ? REFUSED_BEARER : undefined));
    installConnectionApi(table.api);
    await addProject(httpAt("Quiet", `${at.url}/mcp`));
    expect(tabOf("Quiet").connectionError).toBe(`${CREDENTIALS_ASKED_TEXT}\n${REFUSED_BEARER}`);
  });
});
