import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthenticationScreen } from "@/components/auth";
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
  it.each([
    ["the refusal that names its metadata", REFUSAL, false, true],
    ["the same refusal while connecting again", REFUSAL, true, false],
    ["a 401 without metadata", "Streamable HTTP returned status=401, ct=text/plain; SSE connection closed", false, false],
    ["a refusal naming a remote plain-http address", REFUSAL.replace("127.0.0.1", "example.test"), false, false],
    ["another failure", "connect ECONNREFUSED 127.0.0.1:3000", false, false],
  ])("%s: %s", (_, error, isConnecting, asks) => {
    expect(asksForSignIn({ isConnected: false, isConnecting, connectionError: error })).toBe(asks);
  });

  it.each([
    ["canvas", () => <CanvasPage />],
    ["tools page", () => <ToolsPage />],
  ])("the %s says so instead of \"Connection Failed\" and opens the authentication page at the tab", async (_, page) => {
    const id = failedTab("Protected", REFUSAL);
    inShell(page());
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

  it("the authentication page opens the card of the tab its address names", async () => {
    failedTab("Other", REFUSAL);
    const id = failedTab("Protected", REFUSAL);
    navigation.query = new URLSearchParams({ tab: id });
    inShell(<AuthenticationScreen />);
    const toggle = (name: string) => screen.getByRole("button", { name: new RegExp(name) });
    expect((await screen.findByRole("button", { name: /Protected/ })).getAttribute("aria-expanded")).toBe("true");
    expect(toggle("Other").getAttribute("aria-expanded")).toBe("false");
  });
});
