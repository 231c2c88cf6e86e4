import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startTtsStandIn } from "../../tests/fixtures/tts/server.mjs";
import { fail, installShell } from "./support/fake-shell";
import { credentialStore } from "./support/store-support";
import type { ModelInfo } from "@/lib/stores";

// The settings page: the strict-policy switch and its reload, clearing all data, the voice list
// from the provider stand-in, the model search and the ping latency colours.

let tts: Awaited<ReturnType<typeof startTtsStandIn>>;
beforeAll(async () => {
  tts = await startTtsStandIn();
});
afterAll(() => tts.close());

beforeEach(() => {
  process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_BASE_URL = tts.url;
  tts.requests.length = 0;
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
  delete window.__MARROWDESK__;
  window.history.replaceState(null, "", "/");
});

// Modules afresh, so that settings and secrets are read for this test's shell.
async function fresh() {
  vi.resetModules();
  const settings = await import("@/components/settings");
  const secrets = await import("@/lib/bridge/secrets");
  const { ThemeProvider } = await import("@/components/theme");
  const { useStudioStore } = await import("@/lib/stores");
  const show = () => render(<ThemeProvider><settings.SettingsPage /></ThemeProvider>);
  return { ...settings, ...secrets, useStudioStore, show };
}

describe("strict content-security mode", () => {
  it.each([
    ["/settings", true, "/settings?csp=strict"],
    ["/settings?tab=a", true, "/settings?tab=a&csp=strict"],
    ["/settings?csp=strict", false, "/settings"],
    ["/settings?csp=strict&tab=a", false, "/settings?tab=a"],
    ["/settings?csp=strict", true, "/settings?csp=strict"],
  ])("%s switched %s reloads at %s", async (start, strict, expected) => {
    const { cspReloadUrl } = await fresh();
    expect(cspReloadUrl(`http://127.0.0.1:3000${start}`, strict)).toBe(expected);
  });

  it("stores the mode and reloads with the policy; a refusal keeps the page and the switch", async () => {
    const stored: string[] = [];
    let refuse = false;
    installShell({
      get_csp_mode: () => "permissive",
      set_csp_mode: ({ mode }) => {
        if (refuse) throw "settings file is read-only";
        stored.push(mode as string);
        return null;
      },
    });
    window.history.replaceState(null, "", "/settings?tab=x");
    const { switchCspMode } = await fresh();
    const reload = vi.fn();
    expect(await switchCspMode(true, reload)).toBe(true);
    expect(stored).toEqual(["strict"]);
    expect(reload).toHaveBeenCalledWith("/settings?tab=x&csp=strict");

    refuse = true;
    reload.mockClear();
    expect(await switchCspMode(false, reload)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith("Failed to set CSP mode:", "settings file is read-only");
  });

  it("with projects open says the reload closes and reopens them, Cancel keeps everything, Reload keeps the tabs for the next page", async () => {
    const stored: string[] = [];
    const kept: Record<string, string> = {};
    installShell({
      ...credentialStore(kept),
      get_csp_mode: () => "permissive",
      get_studio_port: () => 4123,
      set_csp_mode: ({ mode }) => (stored.push(mode as string), null),
    });
    const page = await fresh();
    await page.loadSecrets();
    const { useProjectTabStore, KEPT_TABS_KEY } = await import("@/lib/stores");
    const store = useProjectTabStore.getState();
    const record = (name: string) => ({ name, path: `stdio://${name}`, connectionType: "stdio" as const, command: "node", env: { TOKEN: `secret-${name}` },
      hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" });
    const first = store.addTab(record("one"));
    store.updateTabConnection(first, { isConnected: true });
    store.updateTabAuth(first, { jwtToken: "jwt-one" });
    store.addTab(record("two"));
    store.setActiveTab(first);
    page.show();
    const toggle = await screen.findByRole("switch", { name: "Strict Content Security Policy" });

    fireEvent.click(toggle);
    const ask = screen.getByRole("dialog", { name: "Reload the studio?" });
    expect(ask.textContent).toContain("The 2 open projects are closed by the reload and opened again after it");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await act(async () => {});
    expect([stored, screen.queryByRole("dialog"), kept[KEPT_TABS_KEY]]).toEqual([[], null, undefined]);

    fireEvent.click(toggle);
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    await waitFor(() => expect(kept[KEPT_TABS_KEY]).toBeDefined());
    expect(stored).toEqual(["strict"]);
    const { takeKeptTabs } = await import("@/lib/stores");
    // The secret values and tokens are in the credential store only, never in the page's storage.
    expect(JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })).not.toMatch(/secret-one|jwt-one/);
    expect(takeKeptTabs()).toEqual([
      { project: record("one"), auth: { jwtToken: "jwt-one" }, connect: true, active: true },
      { project: record("two"), auth: {}, connect: false, active: false },
    ]);
    expect(takeKeptTabs()).toEqual([]);
    expect(page.reloadNotice(1)).toContain("The open project is closed by the reload");
  });

  it.each([
    ["strict", true], ["permissive", false], ["STRICT", false], [null, false],
  ])("a stored %j shows the switch on: %s", async (answer, on) => {
    installShell({ get_csp_mode: () => answer, get_studio_port: () => 4123 });
    const { show } = await fresh();
    show();
    const toggle = await screen.findByRole("switch", { name: "Strict Content Security Policy" });
    expect(toggle.getAttribute("aria-checked")).toBe(String(on));
    expect(await screen.findByText("4123")).toBeTruthy();
  });

  it("a failing read is permissive; outside the shell the switch is absent and the port is the page's", async () => {
    installShell({ get_csp_mode: fail("no settings"), get_studio_port: fail("no port") });
    let page = await fresh();
    page.show();
    expect((await screen.findByRole("switch")).getAttribute("aria-checked")).toBe("false");
    cleanup();

    delete window.__MARROWDESK__;
    page = await fresh();
    page.show();
    expect(screen.getByText("Linux")).toBeTruthy();
    expect(screen.queryByText("Strict Content Security Policy")).toBeNull();
    expect(screen.getByText("3000")).toBeTruthy();
  });
});

describe("clear all data", () => {
  it("after confirmation empties local storage, session storage and the credential store, then reloads", async () => {
    const kept = { mcp_elevenlabs_key: "xi-secret", quellwork_jwt: "jwt" };
    installShell(credentialStore(kept));
    const { clearAllData, loadSecrets, getSecret, CLEAR_ALL_QUESTION } = await fresh();
    await loadSecrets();
    localStorage.setItem("theme", "light");
    sessionStorage.setItem("oauth_state", "s");
    const confirm = vi.fn(() => true);
    const reload = vi.fn();

    expect(await clearAllData(confirm, reload)).toBe(true);
    expect(confirm).toHaveBeenCalledWith(CLEAR_ALL_QUESTION);
    expect([localStorage.length, sessionStorage.length]).toEqual([0, 0]);
    expect(kept).toEqual({});
    expect(getSecret("mcp_elevenlabs_key")).toBeNull();
    expect(reload).toHaveBeenCalledOnce();
  });

  it("declined, it changes nothing", async () => {
    const kept = { quellwork_jwt: "jwt" };
    installShell(credentialStore(kept));
    const { clearAllData, loadSecrets } = await fresh();
    await loadSecrets();
    localStorage.setItem("theme", "light");
    const reload = vi.fn();
    expect(await clearAllData(() => false, reload)).toBe(false);
    expect(localStorage.getItem("theme")).toBe("light");
    expect(kept).toEqual({ quellwork_jwt: "jwt" });
    expect(reload).not.toHaveBeenCalled();
  });

  it("the page asks through the web view's own dialog", async () => {
    const { show } = await fresh();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    localStorage.setItem("theme", "light");
    show();
    fireEvent.click(screen.getByText("Clear All Data"));
    expect(confirm).toHaveBeenCalledOnce();
    expect(localStorage.getItem("theme")).toBe("light");
  });
});

describe("voice integration", () => {
  it("without a key sends no request and hides the voice choices; with one lists the provider's voices", async () => {
    const { show, useStudioStore } = await fresh();
    show();
    const voice = screen.getByRole("region", { name: "Voice Integration" });
    expect(voice.querySelector("img")?.getAttribute("src")).toBe("/assets/model-logos/elevenlabs.svg");
    expect(screen.queryByText("Voice Model")).toBeNull();
    expect(tts.requests).toEqual([]);

    fireEvent.change(screen.getByPlaceholderText("xi-api-key..."), { target: { value: "xi-test" } });
    expect(useStudioStore.getState().elevenLabsApiKey).toBe("xi-test");
    expect(await screen.findByRole("option", { name: "Mine (british)" })).toBeTruthy();
    // Only the user's own voices are asked for: the shared list is the chat's, and its failure
    // would otherwise take this list with it.
    expect(tts.requests.map((r) => r.path)).toEqual(["/v1/voices"]);
    expect(tts.requests[0].headers["xi-api-key"]).toBe("xi-test");
    expect(screen.getByRole("option", { name: "Multilingual v2 (Best)" })).toBeTruthy();
  });

  it("a failing provider keeps the fixed voices", async () => {
    process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_BASE_URL = "http://127.0.0.1:9";
    const { show, useStudioStore } = await fresh();
    act(() => useStudioStore.getState().setElevenLabsApiKey("xi-test"));
    show();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to fetch voices:", expect.any(String)));
    expect(screen.getByRole("option", { name: "Rachel (English)" })).toBeTruthy();
    expect(screen.getByRole("option", { name: "Bella (English)" })).toBeTruthy();
  });
});

describe("model catalogue and connectivity", () => {
  const model = (id: string, name: string, provider: string, description = "") => ({ id, name, provider, description, isFree: false });
  const models = [
    model("a/one", "One", "Alpha"), model("b/two", "Two", "Beta", "Deep Reasoner"), model("a/three", "Three", "Alpha"),
    // As a gateway may send it: no description.
    { id: "c/four", name: "Four", provider: "Gamma", description: null, isFree: false } as unknown as ModelInfo,
  ];

  it.each([
    ["", [["Alpha", ["One", "Three"]], ["Beta", ["Two"]], ["Gamma", ["Four"]]]],
    ["four", [["Gamma", ["Four"]]]],
    ["  REASON ", [["Beta", ["Two"]]]],
    ["a/thr", [["Alpha", ["Three"]]]],
    ["nothing", []],
  ])("search %j groups the matches by provider", async (search, expected) => {
    const { searchModelGroups } = await fresh();
    expect(searchModelGroups(models, search).map((g) => [g.provider, g.models.map((m) => m.name)])).toEqual(expected);
  });

  it("a search without matches offers to clear it; a click makes a model current", async () => {
    const { show, useStudioStore } = await fresh();
    show();
    fireEvent.change(screen.getByPlaceholderText("Search models by name, provider, or description..."), { target: { value: "zzz" } });
    expect(screen.getByText('No models found for "zzz"')).toBeTruthy();
    fireEvent.click(screen.getByText("Clear search"));
    fireEvent.click(screen.getByText("GPT-4o Mini"));
    expect(useStudioStore.getState().currentModel).toBe("openai/gpt-4o-mini");
  });

  it.each([[99, "green"], [100, "yellow"], [499, "yellow"], [500, "red"]])("%i ms is %s", async (ms, tone) => {
    const { latencyTone } = await fresh();
    expect(latencyTone(ms)).toBe(tone);
  });

  it("a ping without a server logs the failure and shows no latency", async () => {
    const { show, useStudioStore } = await fresh();
    show();
    fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Ping failed:", "Not connected to MCP server"));
    expect(await screen.findByText("Test Connection", { selector: "p" })).toBeTruthy();
    expect(screen.queryByText("Last ping latency")).toBeNull();
    expect(useStudioStore.getState().pingHistory).toEqual([]);
  });
});
