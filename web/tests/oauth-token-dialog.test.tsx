import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAuthServer, type AuthServer } from "../../tests/fixtures/oauth/auth-server.mjs";
import { OAuthCallbackHandler } from "@/components/handlers/oauth-callback-handler";
import { oauthTabOf } from "@/components/auth/oauth-tabs";
import { loadSecrets, type OAuthCallbackParams } from "@/lib/bridge";
import { prepareAuthorization, registerOAuthClient, runDiscovery } from "@/lib/oauth";
import { useProjectTabStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { installShell } from "./support/fake-shell";
import { proxyRequest, redirectTarget } from "./support/loopback-proxy";

const REDIRECT = "marrowdesk://oauth/callback";

let at: AuthServer;
let folder: string;
let shell: ReturnType<typeof installShell>;

// An HTTP server's tab; `url` its address (the authorization server's /mcp by default).
const record = (name: string, url = `${at.url}/mcp`): ProjectRecord => ({
  name, path: `http://${name}`, connectionType: "http", url, headers: {},
  hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "2026-01-01T00:00:00.000Z",
});
const CLOSED = "The sign-in's project is no longer open: nothing was exchanged or saved. Open the project and sign in again from its card.";

beforeEach(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  folder = mkdtempSync(path.join(os.tmpdir(), "oauth-dialog-"));
  localStorage.clear();
  sessionStorage.clear();
  // A confidential client whose registration names no authentication method.
  at = await startAuthServer({ tokenFile: path.join(folder, "tokens.json"), authMethod: "client_secret_post", omitAuthMethod: true });
  const kept: Record<string, string> = {};
  shell = installShell({
    "plugin:credentials|get_all": () => ({ ...kept }),
    "plugin:credentials|set": ({ key, value }) => void (kept[key as string] = value as string),
    "plugin:credentials|delete": ({ key }) => void delete kept[key as string],
    http_proxy: proxyRequest,
  });
  await loadSecrets();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, isAllMode: false, project: null, recentProjects: [] });
  useStudioStore.setState({ connection: { connected: false, status: "disconnected" } });
});
afterEach(async () => {
  cleanup();
  delete window.__MARROWDESK__;
  await at.close();
  rmSync(folder, { recursive: true, force: true });
});

// Starts a flow from a tab that is then closed; the others (of the same server unless their
// address is given) are open when the return arrives.
async function flowFromClosedTab(others: string[], elsewhere: Record<string, string> = {}): Promise<OAuthCallbackParams> {
  const store = useProjectTabStore.getState();
  const flowTabId = store.addTab(record("Gone"));
  for (const name of others) store.addTab(record(name, elsewhere[name]));
  const discovered = await runDiscovery(`${at.url}/mcp`);
  if (!discovered.ok) throw new Error(discovered.status);
  const registered = await registerOAuthClient(discovered.oauthState, "Test Studio", REDIRECT);
  if (!registered.ok) throw new Error(registered.status);
  expect(registered.oauthState.clientRegistration?.client_secret).toBeTruthy();
  store.updateTabAuth(flowTabId, { oauthState: registered.oauthState });
  const tab = useProjectTabStore.getState().tabs.find((t) => t.id === flowTabId)!;
  const start = await prepareAuthorization(oauthTabOf(tab), registered.oauthState, REDIRECT);
  if (!start.ok) throw new Error(start.status);
  const back = new URL((await redirectTarget(start.url))!);
  useProjectTabStore.getState().removeTab(flowTabId);
  return { code: back.searchParams.get("code"), state: back.searchParams.get("state"), error: null, error_description: null };
}

function deliver(callback: OAuthCallbackParams) {
  act(() => void window.dispatchEvent(new CustomEvent("oauth-callback", { detail: callback })));
}

const tokenRequests = () => at.requests.filter((r) => r.path === "/token");
const authOf = (name: string) => useProjectTabStore.getState().tabs.find((t) => t.project.name === name)!.auth;

describe("a return whose flow's tab was closed", () => {
  it.each([
    ["two tabs", ["A", "B"], "B"],
    ["one tab: asked too, never saved unasked", ["A"], "A"],
  ])("%s of its server: the token is exchanged once and saved to the project the user picks", async (_, others, pick) => {
    const notify = vi.fn();
    // A tab of another server is not offered it.
    const callback = await flowFromClosedTab([...others, "Other"], { Other: `${at.url}/other` });
    render(<OAuthCallbackHandler notify={notify} />);
    deliver(callback);
    const dialog = await screen.findByRole("dialog", { name: "OAuth Token Received" });
    expect(within(dialog).getByText("Select a project to save this token")).toBeTruthy();
    // It names where the token came from and that its tab is gone.
    const source = within(dialog).getByTestId("received-token-source").textContent;
    expect(source).toContain(`Gone — ${at.url}/mcp`);
    expect(source).toContain("was closed");
    expect(others.map((name) => authOf(name).jwtToken)).toEqual(others.map(() => undefined));
    const [token] = at.tokens;
    expect(within(dialog).getByTestId("received-token-preview").textContent).not.toContain(token);
    expect(within(dialog).getAllByRole("radio")).toHaveLength(others.length);
    // Each choice shows its server's address, not its connection key.
    const choices = within(dialog).getAllByRole("radio").map((radio) => radio.closest("label")!.textContent);
    expect(choices).toEqual(others.map((name) => `${name}${at.url}/mcp`));
    const save = within(dialog).getByRole("button", { name: "Save Token" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);

    fireEvent.click(within(dialog).getByText(pick));
    fireEvent.click(save);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(notify).toHaveBeenCalledWith(`✅ Token saved to ${pick}`);
    expect(authOf(pick).jwtToken).toBe(token);
    // What it brings along lets the project sign in again from its card.
    expect(authOf(pick).oauthState).toMatchObject({
      authServerMetadata: { authorization_endpoint: `${at.url}/authorize`, registration_endpoint: `${at.url}/register` },
      selectedScopes: ["tools:call"],
    });
    expect(others.filter((name) => name !== pick).map((name) => authOf(name).jwtToken)).toEqual(others.slice(1).map(() => undefined));

    // The confidential client sent its secret in the form, not as Basic authentication.
    const [exchange] = tokenRequests();
    expect(new URLSearchParams(exchange.body).get("client_secret")).toBeTruthy();
    expect(exchange.headers.authorization).toBeUndefined();
  });

  it.each([
    ["no tabs", [], () => ({})],
    ["only tabs of other servers", ["Twice", "Dual"], (base: string) => ({ Twice: `${base}/other`, Dual: "http://localhost:1/mcp" })],
  ])("with %s: no code is exchanged and it says the sign-in's project is no longer open", async (_, others, elsewhere) => {
    const notify = vi.fn();
    const callback = await flowFromClosedTab(others, elsewhere(at.url));
    render(<OAuthCallbackHandler notify={notify} />);
    deliver(callback);
    await waitFor(() => expect(notify).toHaveBeenCalledWith(CLOSED));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tokenRequests()).toEqual([]);
    expect(useProjectTabStore.getState().tabs.map((t) => t.auth.jwtToken)).toEqual(others.map(() => undefined));
  });

  it("a forged return opens nothing and asks for no token", async () => {
    const notify = vi.fn();
    const callback = await flowFromClosedTab(["A", "B"]);
    render(<OAuthCallbackHandler notify={notify} />);
    deliver({ ...callback, state: "forged-state" });
    await waitFor(() => expect(notify).toHaveBeenCalledWith("Invalid state parameter. Please try again."));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tokenRequests()).toEqual([]);
  });
});

describe("a deep link no flow of the studio waits for", () => {
  it.each([
    ["an error with any text", { code: null, state: null, error: "access_denied", error_description: "Visit evil.example now" }],
    ["a code", { code: "unasked-code", state: "unasked-state", error: null, error_description: null }],
  ])("with %s shows nothing, is handled once, and its stored copy is removed", async (_, link) => {
    const notify = vi.fn();
    render(<OAuthCallbackHandler notify={notify} />);
    await waitFor(() => expect(window.__MARROWDESK__!.listen).toHaveBeenCalledWith("oauth-callback", expect.any(Function)));
    // As the backend delivers one link: the stored entry, the window event, then its own event.
    localStorage.setItem("pending_oauth_callback", JSON.stringify({ ...link, timestamp: Date.now() }));
    deliver(link);
    act(() => shell.emit("oauth-callback", link));
    expect(localStorage.getItem("pending_oauth_callback")).toBeNull();
    await waitFor(() => expect(vi.mocked(console.log).mock.calls.flat()).toContain("[Global OAuth Handler] Already processed this callback, skipping"));
    await waitFor(() =>
      expect(vi.mocked(console.log).mock.calls.flat()).toContain("[Global OAuth Handler] Ignoring a return that no authorization is waiting for"),
    );
    expect(notify).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
    const logged = (["log", "warn", "error"] as const).flatMap((level) => vi.mocked(console[level]).mock.calls.flat()).map(String).join(" ");
    expect(logged).not.toMatch(/evil\.example|unasked-code|unasked-state|access_denied/);
  });
});
