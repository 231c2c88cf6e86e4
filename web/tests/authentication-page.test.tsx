import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAuthServer, type AuthServer, type AuthServerOptions } from "../../tests/fixtures/oauth/auth-server.mjs";
import { AuthenticationScreen, AuthorizationCallbackScreen } from "@/components/auth";
import { OAuthCallbackHandler } from "@/components/handlers";
import { ProjectManager } from "@/components/project-shell";
import { loadSecrets, storeOAuthCallback, type OAuthCallbackParams } from "@/lib/bridge";
import { prepareAuthorization, runDiscovery, registerOAuthClient, type OAuthProjectAuth, type OAuthState } from "@/lib/oauth";
import { useProjectTabStore, type ProjectRecord, type ProjectTab } from "@/lib/stores";
import { installShell, quietConsole } from "./support/fake-shell";
import { proxyRequest, redirectTarget } from "./support/loopback-proxy";
import { browserStorageText, credentialStore } from "./support/store-support";
import { scaled } from "./support/time-scale";

const navigation = vi.hoisted(() => {
  const router = { push: (() => {}) as (path: string) => void };
  return { query: new URLSearchParams(), router, pathname: "/auth" };
});
vi.mock("next/navigation", () => ({
  usePathname: () => navigation.pathname,
  useSearchParams: () => navigation.query,
  useRouter: () => navigation.router,
}));

// Each case walks several real HTTP round trips; a loaded machine needs more than the default.
vi.setConfig({ testTimeout: scaled(30000) });

let servers: AuthServer[] = [];
async function server(options: AuthServerOptions = {}) {
  const started = await startAuthServer({ allowedOrigins: ["marrowdesk-app://localhost", window.location.origin], ...options });
  servers.push(started);
  return started;
}
const tokenRequests = (at: AuthServer) => at.requests.filter((r) => r.path === "/token");

const record = (name: string): ProjectRecord => ({
  name, path: `/work/${name.toLowerCase()}`, connectionType: "stdio", command: "node", args: ["server.js"],
  hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "2026-01-01T00:00:00.000Z",
});
const tab = (name: string, isConnected = true, auth: OAuthProjectAuth = {}): ProjectTab => ({
  id: `tab_${name.toLowerCase()}`, project: record(name), isConnected, isConnecting: false, connectionError: null, auth: auth as ProjectTab["auth"],
});
const authOf = (id: string) => useProjectTabStore.getState().tabs.find((t) => t.id === id)?.auth as OAuthProjectAuth | undefined;

function desktopShell() {
  const kept: Record<string, string> = {};
  const opened: string[] = [];
  const shell = installShell({ ...credentialStore(kept), http_proxy: proxyRequest, open_external_url: ({ url }) => void opened.push(url as string) });
  return { ...shell, kept, opened };
}

function logged(): string {
  return (["log", "warn", "error"] as const)
    .flatMap((level) => vi.mocked(console[level]).mock.calls.flat())
    .map((part) => (typeof part === "string" ? part : JSON.stringify(part)))
    .join("\n");
}

const type = (field: HTMLElement, value: string) => fireEvent.change(field, { target: { value } });
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const badges = (name: string) => within(screen.getByRole("button", { name: new RegExp(name) })).queryAllByText(/^(JWT|API KEY|OAUTH|Action Required)$/).map((b) => b.textContent);

function openCard(name: string) {
  fireEvent.click(screen.getByRole("button", { name: new RegExp(name) }));
}

async function callbackFrom(url: string): Promise<OAuthCallbackParams> {
  const back = new URL((await redirectTarget(url))!);
  const get = (name: string) => back.searchParams.get(name);
  return { code: get("code"), state: get("state"), error: get("error"), error_description: get("error_description") };
}

beforeEach(() => {
  quietConsole();
  localStorage.clear();
  sessionStorage.clear();
  navigation.query = new URLSearchParams();
  navigation.router.push = vi.fn();
  navigation.pathname = "/auth";
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: [] });
});
afterEach(async () => {
  cleanup();
  delete window.__MARROWDESK__;
  await Promise.all(servers.map((s) => s.close()));
  servers = [];
});

describe("the authentication page", () => {
  it("lists every open tab, connected or not, and says when there is none", () => {
    render(<AuthenticationScreen />);
    expect(screen.getByText("No Active Projects")).toBeTruthy();
    const failed = { ...tab("Locked", false), connectionError: "Streamable HTTP returned status=401, ct=application/json" };
    act(() => useProjectTabStore.setState({ tabs: [tab("Demo", true), tab("Idle", false), failed] }));
    expect(screen.getByText("3 PROJECTS FOUND")).toBeTruthy();
    expect(screen.getAllByTestId("auth-card").map((card) => card.textContent)).toEqual([
      expect.stringContaining("Demo"), expect.stringContaining("Idle"), expect.stringContaining("Locked"),
    ]);
  });

  it("stores the bearer token and API key without showing them; reset drops the token and keeps the key", async () => {
    const at = await server();
    useProjectTabStore.setState({ tabs: [tab("Demo")] });
    render(<AuthenticationScreen />);
    openCard("Demo");
    const token = screen.getByLabelText("JWT Bearer Token") as HTMLInputElement;
    expect(token.type).toBe("password");
    expect(token.placeholder).toBe("Paste token...");
    type(token, "  bearer-secret-value  ");
    fireEvent.click(within(token.closest("form")!).getByRole("button", { name: "SET" }));
    type(screen.getByLabelText("Static API Key"), "key-secret-value");
    fireEvent.click(within(screen.getByLabelText("Static API Key").closest("form")!).getByRole("button", { name: "SET" }));
    expect(authOf("tab_demo")).toMatchObject({ jwtToken: "bearer-secret-value", apiKey: "key-secret-value" });
    expect(token.value).toBe("");
    expect(token.placeholder).toBe("••••••••••••••••");
    expect(badges("Demo")).toEqual(["JWT", "API KEY"]);
    expect(document.body.textContent).not.toMatch(/secret-value/);

    type(screen.getByPlaceholderText("Discovery URL (e.g., http://localhost:3005)"), `${at.url}/mcp`);
    fireEvent.click(button("Discover"));
    await screen.findByText("✓ Discovery successful!");
    type(screen.getByLabelText("Client ID"), " typed-client ");
    fireEvent.click(button("Use Credentials"));
    expect(screen.getByText("✓ Credentials saved!")).toBeTruthy();
    expect(authOf("tab_demo")?.oauthState?.clientRegistration).toEqual({ client_id: "typed-client", redirect_uris: [`${window.location.origin}/auth/callback`] });
    fireEvent.click(button("Reset"));
    expect(authOf("tab_demo")).toMatchObject({ jwtToken: undefined, oauthState: undefined, apiKey: "key-secret-value" });
    expect(badges("Demo")).toEqual(["API KEY"]);
    expect(screen.getByPlaceholderText("Discovery URL (e.g., http://localhost:3005)")).toBeTruthy();
    expect(browserStorageText()).not.toMatch(/secret-value/);
  });

  it("keeps the client panel when the server refuses the registration, and shows the failure as text", async () => {
    const at = await server({ refuseRegistration: "<img src=x onerror=alert(1)>" });
    useProjectTabStore.setState({ tabs: [tab("Demo")] });
    render(<AuthenticationScreen />);
    openCard("Demo");
    type(screen.getByPlaceholderText(/Discovery URL/), `${at.url}/mcp`);
    fireEvent.click(button("Discover"));
    fireEvent.click(await screen.findByRole("button", { name: "Register Client" }));
    await screen.findByText("Registration failed: <img src=x onerror=alert(1)>");
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByText("Option A: Manual client")).toBeTruthy();
    expect(authOf("tab_demo")?.oauthState?.clientRegistration).toBeNull();
  });

  it("shows a discovery failure and keeps the earlier state", async () => {
    const at = await server({ pathMetadata: false, rootMetadata: false });
    useProjectTabStore.setState({ tabs: [tab("Demo")] });
    render(<AuthenticationScreen />);
    openCard("Demo");
    type(screen.getByPlaceholderText(/Discovery URL/), at.url);
    fireEvent.click(button("Discover"));
    expect((await screen.findByTestId("oauth-status")).textContent).toBe(
      "Discovery failed: CORS error - OAuth discovery requires the desktop app. Error: HTTP 404: Not Found",
    );
    expect(authOf("tab_demo")?.oauthState).toBeUndefined();
  });
});

// The desktop page with the return handler: the Demo card discovers, registers and starts the
// authorization in the browser.
async function signInFromPage(at: AuthServer, tabs: ProjectTab[]) {
  const shell = desktopShell();
  await loadSecrets();
  useProjectTabStore.setState({ tabs });
  const notify = vi.fn();
  render(<><OAuthCallbackHandler notify={notify} /><AuthenticationScreen /></>);
  await waitFor(() => expect(screen.getByTestId("redirect-uri").textContent).toBe("marrowdesk://oauth/callback"));
  openCard("Demo");
  type(screen.getByPlaceholderText(/Discovery URL/), `${at.url}/mcp`);
  fireEvent.click(button("Discover"));
  fireEvent.click(await screen.findByRole("button", { name: "Register Client" }));
  fireEvent.click(await screen.findByRole("button", { name: "Authorize Session" }));
  await screen.findByText("OAuth flow started in browser");
  return { shell, notify };
}

describe("the desktop flow from the page to the deep-link return", () => {
  it("discovers, registers, opens the browser and saves one token to the tab for a return arriving three ways", async () => {
    const at = await server({ authMethod: "client_secret_post" });
    const { shell, notify } = await signInFromPage(at, [tab("Demo"), tab("Other")]);
    expect(shell.opened).toHaveLength(1);
    const callback = await callbackFrom(shell.opened[0]);

    // A forged state is refused before any request; the real flow stays.
    act(() => shell.emit("oauth-callback", { ...callback, state: "forged" }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith("Invalid state parameter. Please try again."));
    expect(tokenRequests(at)).toEqual([]);

    act(() => {
      shell.emit("oauth-callback", callback);
      window.dispatchEvent(new CustomEvent("oauth-callback", { detail: callback }));
      storeOAuthCallback(callback);
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(notify).toHaveBeenLastCalledWith("✅ Authorization successful! Token saved to Demo."));
    await waitFor(() => expect(localStorage.getItem("pending_oauth_callback")).toBeNull());
    expect(notify).toHaveBeenCalledTimes(2);
    expect(tokenRequests(at)).toHaveLength(1);

    const token = authOf("tab_demo")!.jwtToken!;
    expect(at.tokens.has(token)).toBe(true);
    expect(authOf("tab_other")?.jwtToken).toBeUndefined();
    expect(badges("Demo")).toEqual(["JWT", "OAUTH"]);
    expect(screen.getByText("Active Authorized Session")).toBeTruthy();
    expect(screen.getByTestId("oauth-token-preview").textContent).toBe(`${token.slice(0, 4)}...`);
    expect(shell.kept).toEqual({});
    const secret = String(authOf("tab_demo")!.oauthState!.clientRegistration!.client_secret);
    const text = logged();
    for (const value of [callback.code!, callback.state!, token, secret]) expect(text).not.toContain(value);
  });
});

describe("two cards signing in at once with one authorization server", () => {
  it.each([
    ["in the order started", [0, 1]],
    ["the later first", [1, 0]],
  ])("both returns, %s, end in a token on each tab and each card's own word", async (_, order) => {
    const at = await server();
    const { shell, notify } = await signInFromPage(at, [tab("Demo"), tab("Other")]);
    openCard("Other");
    const other = screen.getAllByTestId("auth-card")[1];
    type(within(other).getByPlaceholderText(/Discovery URL/), `${at.url}/mcp`);
    fireEvent.click(within(other).getByRole("button", { name: "Discover" }));
    fireEvent.click(await within(other).findByRole("button", { name: "Register Client" }));
    fireEvent.click(await within(other).findByRole("button", { name: "Authorize Session" }));
    await waitFor(() => expect(shell.opened).toHaveLength(2));
    const returns = [await callbackFrom(shell.opened[0]), await callbackFrom(shell.opened[1])];
    const names = ["Demo", "Other"];
    for (const [delivered, index] of order.entries()) {
      act(() => shell.emit("oauth-callback", returns[index]));
      await waitFor(() => expect(notify).toHaveBeenCalledTimes(delivered + 1));
      expect(notify).toHaveBeenLastCalledWith(`✅ Authorization successful! Token saved to ${names[index]}.`);
    }
    const tokens = ["tab_demo", "tab_other"].map((id) => authOf(id)!.jwtToken!);
    expect(new Set(tokens).size).toBe(2);
    for (const token of tokens) expect(at.tokens.has(token)).toBe(true);
    const statuses = screen.getAllByTestId("oauth-status").map((line) => line.textContent);
    expect(statuses).toEqual(names.map((name) => `✅ Authorization successful! Token saved to ${name}.`));
    expect(shell.kept).toEqual({});
  });
});

describe("the card's word on a sign-in", () => {
  it("says a flow waits for the browser in plain text, and no longer says a saved token worked once the server refuses it", async () => {
    const at = await server();
    const { shell, notify } = await signInFromPage(at, [tab("Demo")]);
    expect(screen.getByTestId("oauth-status").dataset.tone).toBe("waiting");
    const callback = await callbackFrom(shell.opened[0]);
    act(() => shell.emit("oauth-callback", callback));
    await waitFor(() => expect(notify).toHaveBeenCalledWith("✅ Authorization successful! Token saved to Demo."));
    expect(screen.getByTestId("oauth-status")).toMatchObject({ textContent: "✅ Authorization successful! Token saved to Demo.", dataset: { tone: "success" } });

    // The server refuses that token at the next connect: the card says the session was refused.
    const refused = 'Streamable HTTP returned status=401, ct=application/json, resource_metadata="http://127.0.0.1:9/.well-known/oauth-protected-resource"';
    act(() => useProjectTabStore.getState().updateTabConnection("tab_demo", { isConnected: false, connectionError: refused }));
    expect(screen.queryByTestId("oauth-status")).toBeNull();
    expect(screen.getByTestId("session-refused")).toBeTruthy();
    expect(badges("Demo")).toEqual(["JWT", "Action Required"]);
  });
});

describe("a token endpoint that answers invalid_client every time", () => {
  it("says what the server answered, signs in once more with a new client, and the card ends with the final refusal", async () => {
    const at = await server({ refuseTokens: "invalid_client" });
    const { shell, notify } = await signInFromPage(at, [tab("Demo")]);
    const first = authOf("tab_demo")!.oauthState!.clientRegistration!.client_id;

    const firstReturn = await callbackFrom(shell.opened[0]);
    act(() => shell.emit("oauth-callback", firstReturn));
    await waitFor(() => expect(notify).toHaveBeenCalledTimes(1));
    const [[said]] = notify.mock.calls;
    expect(said).toBe(`Token exchange failed: invalid_client. The server answered invalid_client for the client id ${first}: a new client was registered and the sign-in started again in the browser.`);
    await waitFor(() => expect(shell.opened).toHaveLength(2));
    expect(screen.getByTestId("oauth-status").textContent).toBe(said);

    const secondReturn = await callbackFrom(shell.opened[1]);
    act(() => shell.emit("oauth-callback", secondReturn));
    await waitFor(() => expect(notify).toHaveBeenCalledTimes(2));
    const final = notify.mock.calls[1][0] as string;
    expect(final).toMatch(/^Token exchange failed: invalid_client\. The authorization server refused the client id \S+ \(invalid_client\)\. A newly registered client was refused too\.$/);
    await waitFor(() => expect(screen.getByTestId("oauth-status").textContent).toBe(final));
    expect(screen.queryByText("OAuth flow started in browser")).toBeNull();
    expect(shell.opened).toHaveLength(2);
    expect(at.requests.filter((r) => r.path === "/register")).toHaveLength(2);
  });
});

describe("a return that fails another way", () => {
  it.each([
    ["a denial", {}, (c: OAuthCallbackParams) => ({ ...c, code: null, error: "access_denied", error_description: "The user said no" }), "OAuth error: The user said no"],
    ["a refused code", { refuseTokens: "invalid_grant" }, (c: OAuthCallbackParams) => c, "Token exchange failed: invalid_grant"],
  ])("%s ends the card's word on the flow; a return with another state leaves it", async (_, options, returned, said) => {
    const at = await server(options as AuthServerOptions);
    const { shell, notify } = await signInFromPage(at, [tab("Demo")]);
    const callback = await callbackFrom(shell.opened[0]);

    act(() => shell.emit("oauth-callback", { ...returned(callback), state: "forged" }));
    await waitFor(() => expect(notify).toHaveBeenCalledTimes(1));
    expect(screen.getByTestId("oauth-status").textContent).toBe("OAuth flow started in browser");

    act(() => shell.emit("oauth-callback", returned(callback)));
    await waitFor(() => expect(notify).toHaveBeenCalledTimes(2));
    expect(notify.mock.calls[1][0]).toMatch(new RegExp(`^${said}`));
    await waitFor(() => expect(screen.getByTestId("oauth-status").textContent).toBe(notify.mock.calls[1][0]));
    expect(authOf("tab_demo")?.jwtToken).toBeUndefined();
  });
});

describe("the browser callback page", () => {
  // Starts a flow in a plain browser page and follows the authorization server's redirect.
  async function startInBrowser(at: AuthServer) {
    const demo = tab("Demo");
    const discovered = await runDiscovery(`${at.url}/mcp`);
    const registered = await registerOAuthClient((discovered as { oauthState: OAuthState }).oauthState, "Studio", `${window.location.origin}/auth/callback`);
    const oauthState = (registered as { oauthState: OAuthState }).oauthState;
    demo.auth = { oauthState } as ProjectTab["auth"];
    const start = await prepareAuthorization({ id: demo.id, projectPath: demo.project.path, projectName: demo.project.name, auth: { oauthState } }, oauthState, `${window.location.origin}/auth/callback`);
    return { demo, callback: await callbackFrom((start as { url: string }).url) };
  }

  // The page as the root shows it after the authorization server's redirect.
  function showCallback(query: Record<string, string | null>) {
    navigation.pathname = "/auth/callback/";
    navigation.query = new URLSearchParams(Object.entries(query).filter((e): e is [string, string] => e[1] !== null));
    render(<ProjectManager><AuthorizationCallbackScreen /></ProjectManager>);
  }

  it("after the full page load saves the token to the flow's project reopened from the recent list, then returns", async () => {
    const at = await server();
    const { callback } = await startInBrowser(at);
    // The reload left no tabs; the recent list still has the project.
    useProjectTabStore.setState({ tabs: [], recentProjects: [record("Other"), record("Demo")] });
    showCallback({ code: callback.code, state: callback.state });
    await screen.findByText("Success!");
    expect(screen.getByText("Authorization successful! Redirecting...")).toBeTruthy();
    const [opened] = useProjectTabStore.getState().tabs;
    expect(opened.project.path).toBe("/work/demo");
    expect(at.tokens.has((opened.auth as OAuthProjectAuth).jwtToken!)).toBe(true);
    await waitFor(() => expect(navigation.router.push).toHaveBeenCalledWith("/auth"), { timeout: scaled(4000) });
  });

  it.each([
    ["a forged state", (c: OAuthCallbackParams) => ({ code: c.code, state: "forged" }), "Invalid state parameter. Possible CSRF attack."],
    ["a denial without a description", () => ({ error: "access_denied", state: null, code: null }), "Authorization failed: access_denied"],
  ])("refuses %s without a token request and offers the way back", async (_, query, message) => {
    const at = await server();
    const { demo, callback } = await startInBrowser(at);
    useProjectTabStore.setState({ tabs: [demo] });
    showCallback(query(callback));
    await screen.findByText("Authorization Failed");
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(tokenRequests(at)).toEqual([]);
    expect(authOf(demo.id)?.jwtToken).toBeUndefined();
    fireEvent.click(button("Back to Authentication"));
    expect(navigation.router.push).toHaveBeenCalledWith("/auth");
  });
});
