import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CanvasPage } from "@/components/canvas";
import { ThemeProvider } from "@/components/theme";
import { api } from "@/lib/api";
import { PREVIEW_CHARACTERS } from "@/lib/text-preview";
import { useProjectTabStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { installShell } from "./support/fake-shell";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: vi.fn() }), usePathname: () => "/" }));

// The page against one HTTP project of the fake shell listing `tools`.
const PROJECT = "/p/canvas";
type Reply = Record<string, unknown>;
let tools: Reply[];
let resources: Reply[];
let answer: (params: Reply) => Reply;
let tabId: string;
// The lists whose requests fail, with the text they fail with.
let failing: Record<string, string>;
// The lists whose requests wait for a promise before they answer.
let holding: Record<string, Promise<unknown>>;
// Whether resources/list names its one page again after it.
let resourcesLoop: boolean;
const record: ProjectRecord = { name: "canvas", path: PROJECT, connectionType: "http", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" };
const numbered = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `tool_${i}`, inputSchema: { type: "object" } }));

beforeEach(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
  localStorage.clear();
  tools = numbered(2);
  resources = [{ name: "readme", uri: "file:///readme" }];
  answer = () => ({ result: { content: [{ type: "text", text: "done" }] } });
  failing = {};
  holding = {};
  resourcesLoop = false;
  installShell({
    mcp_connect_http: () => ({ connectionId: "http_canvas", transport: "streamable" }),
    mcp_http_send: async ({ method, params }) => {
      await holding[method as string];
      if (failing[method as string]) throw failing[method as string];
      if (method === "tools/list") return { result: { tools } };
      if (method === "resources/list" && resourcesLoop) {
        return { result: { resources: (params as Reply).cursor ? [] : resources, nextCursor: "again" } };
      }
      if (method === "resources/list") return { result: { resources } };
      if (method === "prompts/list") return { result: { prompts: [] } };
      if (method === "tools/call") return answer(params as Reply);
      return { result: {} };
    },
    mcp_http_disconnect: () => null,
    "plugin:credentials|set": () => null,
  });
  await api.connectToHttpServer("canvas", "http://127.0.0.1:1/mcp", undefined, PROJECT);
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
  tabId = useProjectTabStore.getState().addTab(record);
  useProjectTabStore.getState().updateTabConnection(tabId, { isConnected: true });
  useStudioStore.setState({ tools: [], resources: [], prompts: [], jwtToken: null, apiKey: null, tinselGateToken: null });
});
afterEach(async () => {
  cleanup();
  await api.disconnectAll();
  delete window.__MARROWDESK__;
});

const showPage = () => render(<ThemeProvider><CanvasPage /></ThemeProvider>);

describe("canvas page", () => {
  it("cuts a server's long texts on the cards and keeps them whole for hover", async () => {
    const mimeType = `application/${"x".repeat(388)}`;
    const description = "word ".repeat(200).trim();
    resources = [{ name: "long", uri: `demo://${"u".repeat(300)}`, mimeType }];
    tools = [{ name: "t".repeat(120), description, inputSchema: { type: "object", properties: { ["p".repeat(90)]: {}, b: {}, c: {}, d: {} } } }];
    showPage();
    // The graph's code loads on demand: the first test of the file waits for it on a busy machine.
    const canvas = await screen.findByTestId("tools-canvas", {}, { timeout: 10000 });
    const mime = await within(canvas).findByText(mimeType);
    for (const text of [mimeType, resources[0].uri as string, "t".repeat(120), "p".repeat(90)]) {
      const element = within(canvas).getByText(text);
      expect(element.title).toBe(text);
      expect(element.className).toMatch(/\btruncate\b/);
    }
    expect(within(canvas).getByText(description).className).toMatch(/\bline-clamp-2\b/);
    expect(within(canvas).getByText(description).title).toBe(description);
    expect(mime.closest("[data-testid=canvas-node]")!.className).toMatch(/w-\[200px\]/);
  });

  it("shows the head of a megabyte's description on a tool's card and in its tooltip", async () => {
    const description = `First words. ${"w".repeat(1024 * 1024)}`;
    tools = [{ name: "long", description, inputSchema: { type: "object" } }];
    showPage();
    const canvas = await screen.findByTestId("tools-canvas", {}, { timeout: 10000 });
    const card = await within(canvas).findByTestId("card-description");
    expect(card.textContent).toBe(`${description.slice(0, 2000)} …`);
    expect(card.title).toBe(card.textContent);
  });

  it("retries a failed HTTP tab over HTTP, never by starting a framework server", async () => {
    const started: string[] = [];
    installShell({
      mcp_connect_http: () => { started.push("http"); return { connectionId: "http_retry", transport: "streamable" }; },
      mcp_http_send: ({ method }) => (method === "tools/list" ? { result: { tools } } : { result: { resources: [], prompts: [] } }),
      mcp_http_disconnect: () => null,
      mcp_connect: () => { started.push("stdio"); return "stdio_retry"; },
      "plugin:credentials|set": () => null,
      "plugin:credentials|get": () => null,
    });
    await api.disconnectAll();
    useProjectTabStore.getState().updateTabProject(tabId, { ...record, url: "http://127.0.0.1:1/mcp" });
    useProjectTabStore.getState().updateTabConnection(tabId, { isConnected: false, connectionError: "refused" });
    showPage();
    fireEvent.click(await screen.findByRole("button", { name: "Retry Connection" }));
    await waitFor(() => expect(useProjectTabStore.getState().tabs.find((t) => t.id === tabId)!.isConnected).toBe(true));
    expect(started).toEqual(["http"]);
  });

  it.each([[20, true], [21, false]])("with %i tools draws the graph: %s", async (count, drawn) => {
    tools = numbered(count);
    showPage();
    if (drawn) {
      await screen.findByTestId("tools-canvas");
      expect(screen.queryByText("Canvas Unavailable")).toBeNull();
    } else {
      await screen.findByText("Canvas Unavailable");
      expect(screen.getByText(/This project has 21 tools\./)).toBeTruthy();
      expect(screen.queryByTestId("tools-canvas")).toBeNull();
    }
  });

  it("says why it is empty when the lists failed, and which failed beside a graph of the rest", async () => {
    failing = { "tools/list": "HTTP 500: Internal Server Error", "resources/list": "HTTP 500: Internal Server Error" };
    showPage();
    await screen.findByText("Nothing to Show");
    expect(screen.getAllByTestId("canvas-list-failure").map((p) => p.textContent)).toEqual([
      "Failed to load tools: HTTP 500: Internal Server Error", "Failed to load resources: HTTP 500: Internal Server Error",
    ]);
    delete failing["resources/list"];
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    const canvas = await screen.findByTestId("tools-canvas", {}, { timeout: 10000 });
    await within(canvas).findByText("readme");
    expect(screen.getAllByTestId("canvas-list-failure").map((p) => p.textContent)).toEqual(["Failed to load tools: HTTP 500: Internal Server Error"]);
  });

  it("draws the lists that have arrived beside one that hangs, naming it, and says that the resources list was cut", async () => {
    let answerTools!: () => void;
    holding = { "tools/list": new Promise<void>((resolve) => (answerTools = resolve)) };
    resourcesLoop = true;
    showPage();
    const canvas = await screen.findByTestId("tools-canvas", {}, { timeout: 10000 });
    await within(canvas).findByText("readme");
    expect(screen.getByTestId("canvas-lists-loading").textContent).toBe("Loading tools...");
    expect(screen.queryByText("Loading tools, resources, and prompts...")).toBeNull();
    expect(screen.getAllByTestId("list-limit-notice").map((p) => p.textContent)).toEqual([
      "The server named a page of its resources list a second time (a repeated cursor), so the studio stopped reading it: the 1 resource read before is shown.",
    ]);
    act(() => answerTools());
    await within(canvas).findByText("tool_1");
    expect(screen.queryByTestId("canvas-lists-loading")).toBeNull();
    expect(screen.getAllByTestId("list-limit-notice")).toHaveLength(1);
  });

  it("draws a capped group for thousands of resources, with the number of the rest", async () => {
    resources = Array.from({ length: 10_000 }, (_, i) => ({ name: `resource_${i}`, uri: `scale://resource/${i}` }));
    showPage();
    const canvas = await screen.findByTestId("tools-canvas");
    const more = await within(canvas).findByText("+9,980 more resources");
    expect(more.closest("[data-testid=canvas-node]")).not.toBeNull();
    expect(within(canvas).getByText("Open the Resources page").closest("a")!.getAttribute("href")).toBe("/resources");
    expect(within(canvas).getAllByTestId("canvas-node").length).toBeLessThanOrEqual(1 + 2 + 20 + 1);
    expect(within(canvas).getByText("Resources 10000").tagName).toBe("BUTTON");
  });

  it("runs a clicked tool, shows its JSON and keeps a returned token on the project's tab only", async () => {
    tools = [{ name: "login", description: "Signs in", inputSchema: { type: "object" } }];
    answer = () => ({ result: { content: [{ type: "text", text: JSON.stringify({ data: { token: "tok-1" } }) }] } });
    showPage();
    const canvas = await screen.findByTestId("tools-canvas");
    await waitFor(() => expect(within(canvas).getByText("Signs in")).toBeTruthy());
    fireEvent.click(within(canvas).getByText("login"));
    const executor = await screen.findByTestId("tool-executor");
    expect(within(executor).getByText("No arguments required")).toBeTruthy();
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    await waitFor(() => expect(within(executor).getByTestId("executor-result").textContent).toContain("tok-1"));
    expect(useProjectTabStore.getState().tabs.find((t) => t.id === tabId)!.auth.jwtToken).toBe("tok-1");
    expect(useStudioStore.getState().jwtToken).toBeNull();
    fireEvent.click(within(canvas).getByText("readme"));
    fireEvent.click(screen.getByTestId("tool-executor-backdrop"));
    expect(screen.queryByTestId("tool-executor")).toBeNull();
  });

  it("runs the executor's form by its own rules: \"Select...\", an emptied number as 0, the studio-wide credentials first", async () => {
    tools = [{ name: "plan", inputSchema: { type: "object", properties: {
      mode: { type: "string", enum: ["fast", "slow"], description: "How" },
      count: { type: "integer", description: "How many" },
    }, required: ["mode"] } }];
    const sent: Reply[] = [];
    answer = (params) => (sent.push(params.arguments as Reply), { result: { content: [{ type: "text", text: "ok" }] } });
    useProjectTabStore.getState().updateTabAuth(tabId, { jwtToken: "tab-token", apiKey: "tab-key" });
    useStudioStore.setState({ jwtToken: "studio-token", apiKey: "studio-key" });
    showPage();
    fireEvent.click(within(await screen.findByTestId("tools-canvas")).getByText("plan"));
    const executor = await screen.findByTestId("tool-executor");
    const mode = within(executor).getByLabelText("mode*") as HTMLSelectElement;
    expect([...mode.options].map((o) => o.textContent)).toEqual(["Select...", "fast", "slow"]);
    fireEvent.change(mode, { target: { value: "slow" } });
    const count = within(executor).getByLabelText("count") as HTMLInputElement;
    fireEvent.change(count, { target: { value: "4" } });
    fireEvent.change(count, { target: { value: "" } });
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({ mode: "slow", count: 0, _meta: { jwtToken: "studio-token", token: "studio-token", apiKey: "studio-key" } });

    // Without studio-wide ones, the token the project's tools returned to its tab, and no API key of the tab.
    useStudioStore.setState({ jwtToken: null, apiKey: null });
    fireEvent.click(await within(executor).findByRole("button", { name: "Execute Tool" }));
    await waitFor(() => expect(sent).toHaveLength(2));
    expect(sent[1]._meta).toEqual({ jwtToken: "tab-token", token: "tab-token" });
  });

  it("shows each property's default in its selection list or text field until the user changes it", async () => {
    tools = [{ name: "plan", inputSchema: { type: "object", properties: {
      speed: { type: "string", enum: ["fast", "slow"], default: "slow" },
      level: { type: "integer", enum: [1, 2, 3], default: 2 },
      mode: { type: "string", enum: ["a", "b"] },
      path: { type: "string", default: "/tmp/out" },
      note: { type: "string" },
    } } }];
    const sent: Reply[] = [];
    answer = (params) => (sent.push(params.arguments as Reply), { result: { content: [{ type: "text", text: "ok" }] } });
    showPage();
    fireEvent.click(within(await screen.findByTestId("tools-canvas")).getByText("plan"));
    const executor = await screen.findByTestId("tool-executor");
    const shown = (label: string) => (within(executor).getByLabelText(label) as HTMLInputElement | HTMLSelectElement).value;
    expect(Object.fromEntries(["speed", "level", "mode", "path", "note"].map((label) => [label, shown(label)])))
      .toEqual({ speed: "slow", level: "2", mode: "", path: "/tmp/out", note: "" });

    fireEvent.change(within(executor).getByLabelText("speed"), { target: { value: "fast" } });
    expect(shown("speed")).toBe("fast");
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    const { _meta, ...args } = sent[0];
    expect(args).toEqual({ speed: "fast" });
  });

  it("shows why a call failed beside its status, with long lines wrapped", async () => {
    tools = [{ name: "read_file", inputSchema: { type: "object" } }];
    const refusal = `Access denied - path outside allowed directories: /${"deep/".repeat(40)}file.txt`;
    answer = () => ({ result: { content: [{ type: "text", text: refusal }], isError: true } });
    showPage();
    fireEvent.click(within(await screen.findByTestId("tools-canvas")).getByText("read_file"));
    const executor = await screen.findByTestId("tool-executor");
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    expect((await within(executor).findByTestId("tool-failure-reason")).textContent).toBe(refusal);
    expect(within(executor).getByText("Status: Failed")).toBeTruthy();
    expect(within(executor).getByTestId("executor-result").className).toContain("whitespace-pre-wrap");

    answer = () => ({ error: { code: -32001, message: "Request timed out after 60000 ms" } });
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    await waitFor(() => expect(within(executor).getByTestId("tool-failure-reason").textContent).toBe("Request timed out after 60000 ms"));
  });

  it("shows the head of a long reply and of a long failure, each with the whole size", async () => {
    tools = [{ name: "dump", inputSchema: { type: "object" } }];
    const long = "0123456789".repeat(30000);
    answer = () => ({ result: { content: [{ type: "text", text: long }], isError: true } });
    showPage();
    fireEvent.click(within(await screen.findByTestId("tools-canvas")).getByText("dump"));
    const executor = await screen.findByTestId("tool-executor");
    fireEvent.click(within(executor).getByRole("button", { name: "Execute Tool" }));
    const reason = await within(executor).findByTestId("tool-failure-reason");
    await waitFor(() => expect(reason.textContent).toBe(long.slice(0, PREVIEW_CHARACTERS)));
    await waitFor(() => expect(within(executor).getByTestId("executor-result").textContent).toHaveLength(PREVIEW_CHARACTERS));
    const notices = within(executor).getAllByTestId("text-preview");
    expect(notices.map((n) => Number(n.dataset.wholeCharacters))).toEqual([long.length, JSON.stringify({ content: [{ type: "text", text: long }], isError: true }, null, 2).length]);
  });

  it("offers the cloud project to deploy when signed in, or creating one when there is none", async () => {
    useStudioStore.setState({ tinselGateToken: "cloud-token", currentOrganizationId: null, deployableProjects: [{ id: "p1", name: "engine" }] });
    const { unmount } = showPage();
    const deploy = await screen.findByRole("button", { name: "Deploy" });
    expect((deploy as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Cloud project"), { target: { value: "p1" } });
    expect((deploy as HTMLButtonElement).disabled).toBe(false);
    unmount();
    useStudioStore.setState({ deployableProjects: [] });
    showPage();
    expect(await screen.findByRole("button", { name: "Create Cloud Project" })).toBeTruthy();
  });

  it("keeps an open deployment dialog when the sign-in is reset", async () => {
    useStudioStore.setState({ tinselGateToken: "cloud-token", currentOrganizationId: null, deployableProjects: [{ id: "p1", name: "engine" }] });
    showPage();
    fireEvent.change(await screen.findByLabelText("Cloud project"), { target: { value: "p1" } });
    fireEvent.click(screen.getByRole("button", { name: "Deploy" }));
    const dialog = await screen.findByRole("dialog", { name: "Deploy to Tinselgate" });
    // The fake shell packs nothing: the run fails at once.
    await within(dialog).findByText("Deployment Failed");
    act(() => useStudioStore.getState().clearTinselgateAuth());
    expect(screen.queryByLabelText("Cloud project")).toBeNull();
    expect(screen.getByRole("dialog", { name: "Deploy to Tinselgate" })).toBe(dialog);
    expect(within(dialog).getByText("Deployment Failed")).toBeTruthy();
  });
});
