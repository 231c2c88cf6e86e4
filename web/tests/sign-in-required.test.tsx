import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthenticationScreen } from "@/components/auth";
import { SelectProjectDialog } from "@/components/project-switcher/select-project-dialog";
import { CanvasPage } from "@/components/canvas";
import { Sidebar } from "@/components/sidebar";
import { ThemeProvider } from "@/components/theme";
import { ToolsPage } from "@/components/tools";
import { asksForSignIn } from "@/lib/oauth";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";

// A tab whose server refused the connect with 401 and named its metadata says "Action Required"
// where the user looks, and its button opens that tab's card on the authentication page.
const navigation = vi.hoisted(() => ({ push: vi.fn(), query: new URLSearchParams() }));
vi.mock("next/navigation", () => ({
  usePathname: () => "/",
  useSearchParams: () => navigation.query,
  useRouter: () => ({ push: navigation.push }),
}));

const REFUSAL = 'Streamable HTTP returned status=401, ct=application/json, resource_metadata="http://127.0.0.1:3000/.well-known/oauth-protected-resource/mcp"; SSE connection closed: HTTP 401';
const http = (name: string): ProjectRecord => ({
  name, path: `http://${name}`, connectionType: "http", url: "http://127.0.0.1:3000/mcp", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "",
});

function failedTab(name: string, error: string): string {
  const store = useProjectTabStore.getState();
  const id = store.addTab(http(name));
  store.updateTabConnection(id, { isConnected: false, isConnecting: false, connectionError: error });
  return id;
}

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
  localStorage.clear();
  navigation.push.mockClear();
  navigation.query = new URLSearchParams();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
});
afterEach(cleanup);

const inShell = (element: React.ReactNode) => render(<ThemeProvider>{element}</ThemeProvider>);

describe("a server that asks for a sign-in", () => {
  // Signed in once; the server has since forgotten the token and refuses every request.
  const REQUEST_REFUSAL = `HTTP 401: {"error":"invalid_token"}, resource_metadata="http://127.0.0.1:3000/.well-known/oauth-protected-resource/mcp"`;
  function refusedAfterSignIn(name: string): string {
    const id = failedTab(name, REQUEST_REFUSAL);
    useProjectTabStore.getState().updateTabAuth(id, {
      jwtToken: "at_forgotten",
      oauthState: {
        authServerUrl: "http://127.0.0.1:3000",
        resourceMetadata: null,
        authServerMetadata: { authorization_endpoint: "http://127.0.0.1:3001/authorize", registration_endpoint: "http://127.0.0.1:3001/register" },
        clientRegistration: { client_id: "c1", client_id_issued_at: 1 },
        selectedScopes: [],
        currentToken: { access_token: "at_forgotten" },
      },
    });
    return id;
  }

  it.each([
    ["the refusal that names its metadata", REFUSAL, false, true],
    ["the same refusal while connecting again", REFUSAL, true, false],
    ["a 401 without metadata", "Streamable HTTP returned status=401, ct=text/plain; SSE connection closed", false, false],
    ["a refusal naming a remote plain-http address", REFUSAL.replace("127.0.0.1", "example.test"), false, false],
    ["another failure", "connect ECONNREFUSED 127.0.0.1:3000", false, false],
  ])("%s: %s", (_, error, isConnecting, asks) => {
    expect(asksForSignIn({ isConnected: false, isConnecting, connectionError: error })).toBe(asks);
  });

  const PAGES = { canvas: () => <CanvasPage />, "tools page": () => <ToolsPage /> };
  const REFUSED = { "a refused connect": (name: string) => failedTab(name, REFUSAL), "a refused session": (name: string) => refusedAfterSignIn(name) };
  it.each([
    ["canvas", "a refused connect"],
    ["tools page", "a refused connect"],
    ["canvas", "a refused session"],
    ["tools page", "a refused session"],
  ] as const)("the %s, after %s, says so instead of \"Connection Failed\" and opens the authentication page at the tab", async (page, refusal) => {
    const id = REFUSED[refusal]("Protected");
    inShell(PAGES[page]());
    const notice = await screen.findByTestId("sign-in-required");
    expect(within(notice).getByText("Action Required")).toBeTruthy();
    expect(within(notice).getByText(/asks you to sign in/)).toBeTruthy();
    expect(screen.queryByText("Connection Failed")).toBeNull();
    fireEvent.click(within(notice).getByRole("button", { name: "Sign In on the Authentication Page" }));
    expect(navigation.push).toHaveBeenCalledWith(`/auth?tab=${encodeURIComponent(id)}`);
  });

  it("other failures still show \"Connection Failed\"", async () => {
    failedTab("Down", "connect ECONNREFUSED 127.0.0.1:3000");
    inShell(<CanvasPage />);
    expect(await screen.findByText("Connection Failed")).toBeTruthy();
    expect(screen.queryByTestId("sign-in-required")).toBeNull();
  });

  it("the sidebar's status reads \"Action Required\" for the active tab only", async () => {
    failedTab("Down", "connect ECONNREFUSED 127.0.0.1:3000");
    const refused = failedTab("Protected", REFUSAL);
    inShell(<Sidebar />);
    const status = await screen.findByTestId("sidebar-status");
    expect(status.textContent).toBe("Action Required");
    useProjectTabStore.getState().setActiveTab(useProjectTabStore.getState().tabs[0].id);
    await vi.waitFor(() => expect(screen.getByTestId("sidebar-status").textContent).toBe("Disconnected"));
    useProjectTabStore.getState().setActiveTab(refused);
    await vi.waitFor(() => expect(screen.getByTestId("sidebar-status").textContent).toBe("Action Required"));
  });

  it("a refused session: the sidebar's status reads \"Action Required\" and opens the tab's card", async () => {
    const id = refusedAfterSignIn("Protected");
    inShell(<Sidebar />);
    const status = await screen.findByTestId("sidebar-status");
    expect(status.textContent).toBe("Action Required");
    fireEvent.click(status);
    expect(navigation.push).toHaveBeenCalledWith(`/auth?tab=${encodeURIComponent(id)}`);
  });

  it("the authentication page opens the card of the tab its address names", async () => {
    failedTab("Other", REFUSAL);
    const id = failedTab("Protected", REFUSAL);
    navigation.query = new URLSearchParams({ tab: id });
    inShell(<AuthenticationScreen />);
    const toggle = (name: string) => screen.getByRole("button", { name: new RegExp(name) });
    expect((await screen.findByRole("button", { name: /Protected/ })).getAttribute("aria-expanded")).toBe("true");
    expect(toggle("Other").getAttribute("aria-expanded")).toBe("false");
  });

  it("a refused session: the tools page asks for the sign-in and its list does not claim \"No tools found\"", async () => {
    refusedAfterSignIn("Protected");
    inShell(<ToolsPage />);
    await screen.findByTestId("sign-in-required");
    expect(screen.getByTestId("tool-list-failure").textContent).toBe("Sign in to list this server's tools.");
    expect(screen.queryByText("No tools found")).toBeNull();
  });

  it("a refused session: the switcher row says \"Action Required\" with the way to sign in", async () => {
    const id = refusedAfterSignIn("Protected");
    inShell(<SelectProjectDialog open onClose={() => {}} switchingId={null} onSwitching={() => {}} onAddNew={() => {}} />);
    const row = await screen.findByTestId("project-row");
    expect(within(row).getByText("Action Required | HTTP")).toBeTruthy();
    expect(row.textContent).not.toContain("Error:");
    fireEvent.click(within(row).getByRole("button", { name: "Sign in on the Authentication page" }));
    expect(navigation.push).toHaveBeenCalledWith(`/auth?tab=${encodeURIComponent(id)}`);
  });

  it("a refused session: the card no longer claims an active session and says how to sign in again", async () => {
    const id = refusedAfterSignIn("Protected");
    navigation.query = new URLSearchParams({ tab: id });
    inShell(<AuthenticationScreen />);
    const card = await screen.findByTestId("auth-card");
    const badges = [...within(card).getByTestId("auth-badges").children].map((b) => b.textContent);
    expect(badges).toEqual(["JWT", "Action Required"]);
    expect(within(card).queryByText("Active Authorized Session")).toBeNull();
    expect(within(card).getByTestId("session-refused")).toBeTruthy();
    expect(within(card).getByRole("button", { name: "Authorize Session" })).toBeTruthy();
  });
});
