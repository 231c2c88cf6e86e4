import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_KEY, DEFAULT_TOKEN, startStandIns } from "../../tests/fixtures/cloud/index.mjs";
import ErrorScreen from "@/app/error";
import NotFound from "@/app/not-found";
import { UpdateChecker } from "@/components/handlers";
import { Sidebar } from "@/components/sidebar";
import { StartScreen } from "@/components/start-screen";
import { ThemeProvider } from "@/components/theme";
import { ToastProvider } from "@/components/ui";
import { loadSecrets } from "@/lib/bridge/secrets";
import { loadServiceSettings } from "@/lib/config/services";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { deferred, installShell } from "./support/fake-shell";
import { credentialStore } from "./support/store-support";
import { scaled } from "./support/time-scale";

vi.mock("next/navigation", () => ({
  usePathname: () => "/tools",
  useRouter: () => ({ push: () => {} }),
  useSearchParams: () => new URLSearchParams(),
}));

// The cloud pieces in their places, against the cloud and gateway stand-ins.
let standIns: Awaited<ReturnType<typeof startStandIns>>;
const RELEASE_API = "https://releases.example/repos/studio/releases/latest";
const ada = { id: "user-1", email: "ada@example.test", firstName: "Ada", lastName: "Lovelace", organizations: [] };

beforeAll(async () => {
  standIns = await startStandIns();
  localStorage.setItem("tinselgate_api_url", standIns.cloud.apiUrl);
  localStorage.setItem("tinselgate_auth_url", standIns.cloud.authUrl);
  // One trailing "/" on the gateway address is dropped by every gateway call.
  localStorage.setItem("gateway_url", `${standIns.gateway.url}/`);
  installShell({
    ...credentialStore({}),
    get_app_version: () => "3.1.3",
    "plugin:interface|settings": () => ({ releaseApiUrl: RELEASE_API }),
  });
  await Promise.all([loadSecrets(), loadServiceSettings()]);
  useStudioStore.getState().hydrate();
});
afterAll(async () => {
  delete window.__MARROWDESK__;
  await standIns.close();
});
beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  standIns.cloud.clearRequests();
  standIns.gateway.clearRequests();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, recentProjects: [] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  useStudioStore.getState().clearTinselgateAuth();
  useStudioStore.setState({ organizations: [], currentOrganizationId: null });
});

const inShell = (element: React.ReactNode) => render(<ThemeProvider><ToastProvider>{element}</ToastProvider></ThemeProvider>);
const bearer = (request: { headers: Record<string, unknown> }) => request.headers.authorization;

describe("start screen's top bar", () => {
  it("signs in with a key from \"Sign In\", offers the organisations and the account menu, and only \"Sign In\" after sign-out", async () => {
    inShell(<StartScreen />);
    fireEvent.click(screen.getByRole("button", { name: "Sign In" }));
    fireEvent.change(await screen.findByLabelText("Your API Key"), { target: { value: DEFAULT_API_KEY } });
    fireEvent.click(screen.getByRole("button", { name: "Sign In with API Key" }));

    const choice = await screen.findByLabelText<HTMLSelectElement>("Organization");
    await waitFor(() => expect(within(choice).getAllByRole("option")).toHaveLength(3));
    const options = within(choice).getAllByRole<HTMLOptionElement>("option");
    expect(options.map((o) => [o.textContent, o.disabled])).toEqual([
      ["Select Organization", true], ["Analytical Engines", false], ["Difference Works", false],
    ]);
    expect(choice.value).toBe("org-1");
    const [organizations] = standIns.cloud.requestsTo("/api/v1/studio/organizations");
    expect(bearer(organizations)).toBe(`Bearer ${useStudioStore.getState().tinselGateToken}`);
    expect(screen.queryByLabelText("Your API Key")).toBeNull();
    expect(screen.getByText("Ada Lovelace").closest("button")!.textContent).toBe("ALAda Lovelaceada@example.test");

    fireEvent.change(choice, { target: { value: "org-2" } });
    expect(useStudioStore.getState().currentOrganizationId).toBe("org-2");
    expect(localStorage.getItem("tinselgate_current_org_id")).toBe("org-2");

    // Signed out, the finished sign-in dialog does not come back by itself.
    vi.useFakeTimers();
    act(() => useStudioStore.getState().clearTinselgateAuth());
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole("button", { name: "Sign In" })).toBeTruthy();
    expect(screen.queryByLabelText("Organization")).toBeNull();
    expect(screen.queryByLabelText("Your API Key")).toBeNull();
  }, scaled(20_000));

  it("shows the release banner while signed in, checked through the gateway with the session", async () => {
    standIns.gateway.state.latestRelease = { tag_name: "v3.2.0", html_url: "https://releases.example/3.2.0" };
    const { rerender } = inShell(<StartScreen />);
    expect(standIns.gateway.requestsTo("/v1/updates")).toEqual([]);

    act(() => {
      useStudioStore.getState().setTinselgateAuth(DEFAULT_TOKEN, ada);
      useStudioStore.getState().setCurrentOrganizationId("org-1");
    });
    rerender(<ThemeProvider><ToastProvider><StartScreen /></ToastProvider></ThemeProvider>);
    expect((await screen.findByRole("status")).textContent).toBe("Update Available Version 3.2.0 is now available. view releases");
    const [check] = standIns.gateway.requestsTo("/v1/updates");
    expect(check.query).toEqual({ url: RELEASE_API });
    expect(check.headers).toMatchObject({ authorization: `Bearer ${DEFAULT_TOKEN}`, "x-organization-id": "org-1" });
  });
});

describe("sidebar footer", () => {
  it("shows the account menu while signed in and the sign-in entry again once the cloud answers 401", async () => {
    useStudioStore.getState().setTinselgateAuth(DEFAULT_TOKEN, ada);
    const refused = deferred<void>();
    standIns.cloud.replyOnce("GET", "/api/v1/studio/organizations", () =>
      refused.promise.then(() => ({ status: 401, body: { success: false, message: "Unauthorized" } })));
    inShell(<Sidebar />);
    const footer = () => screen.getByTestId("sidebar-account");
    await waitFor(() => expect(within(footer()).getByText("Ada Lovelace")).toBeTruthy());
    await waitFor(() => expect(standIns.cloud.requestsTo("/api/v1/studio/organizations")).toHaveLength(1));

    refused.resolve();
    await waitFor(() => expect(within(footer()).getByText("Connect to Tinselgate")).toBeTruthy());
    expect(useStudioStore.getState().tinselGateToken).toBeNull();
    fireEvent.click(within(footer()).getByRole("button", { name: "Connect to Tinselgate" }));
    expect(await screen.findByLabelText("Your API Key")).toBeTruthy();
  });
});

describe("update checker in the root", () => {
  it("asks the gateway 3 s after start with the store's token, organisation and the running version", async () => {
    standIns.gateway.state.studioUpdate = { version: "3.2.0", forceUpdate: false, notes: "", releaseUrl: "https://releases.example/3.2.0" };
    useStudioStore.getState().setTinselgateAuth(DEFAULT_TOKEN, ada);
    useStudioStore.getState().setCurrentOrganizationId("org-2");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    inShell(<UpdateChecker />);
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(standIns.gateway.requestsTo("/v1/studio/updates")).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    vi.useRealTimers();
    expect(await screen.findByText("Version 3.2.0 is ready to install")).toBeTruthy();
    const [check] = standIns.gateway.requestsTo("/v1/studio/updates");
    expect(check.headers).toMatchObject({
      authorization: `Bearer ${DEFAULT_TOKEN}`, "x-organization-id": "org-2", "x-studio-version": "3.1.3",
    });
  });
});

describe("route screens", () => {
  it.each([
    { message: "Widget table broke", shown: "Widget table broke" },
    { message: "", shown: "An unexpected error occurred" },
  ])("the error screen shows $shown and draws the route again", ({ message, shown }) => {
    const reset = vi.fn();
    render(<ErrorScreen error={new Error(message)} reset={reset} />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Error");
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByText(shown)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(reset).toHaveBeenCalledTimes(1);
  });

  it("the not-found screen links home", () => {
    render(<NotFound />);
    expect(screen.getByText("404")).toBeTruthy();
    expect(screen.getByText("Page not found")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Go Home" }).getAttribute("href")).toBe("/");
  });
});
