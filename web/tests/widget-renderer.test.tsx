import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider } from "@/components/theme";
import { WidgetRenderer, type WidgetRendererProps } from "@/components/widgets";
import { api } from "@/lib/api";
import { useProjectTabStore, useStudioStore, WIDGETS_PORT_KEY, type ProjectRecord } from "@/lib/stores";
import { installShell } from "./support/fake-shell";

// The host against an HTTP project of the fake shell; the frame's page is played by posting
// messages with the frame's window as their source.

const PROJECT = "/p/demo";
const WIDGET_HTML = "<!DOCTYPE html><html><head></head><body><p>w</p></body></html>";
type Reply = Record<string, unknown>;
let replies: Record<string, (params: Reply) => Reply>;
let sent: Array<{ method: string; params: Reply }>;
let shell: ReturnType<typeof installShell>;
let blobs: Blob[];

const project = (widgetsPort: number): ProjectRecord => ({
  name: "demo", path: PROJECT, connectionType: "http", hasWidgets: widgetsPort > 0, widgetsPort, mcpServerPath: "", lastConnected: "",
});

beforeEach(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  blobs = [];
  let urls = 0;
  URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), `blob:widget/${++urls}`));
  URL.revokeObjectURL = vi.fn();
  sent = [];
  replies = {
    "resources/read": () => ({ result: { contents: [{ uri: "ui://widget/g.html", text: WIDGET_HTML }] } }),
    "tools/call": (params) => ({ result: { content: [{ type: "text", text: JSON.stringify({ success: true, data: { echoed: params.arguments } }) }] } }),
  };
  shell = installShell({
    mcp_connect_http: () => ({ connectionId: "http_demo", transport: "streamable" }),
    mcp_http_send: ({ method, params }) => {
      sent.push({ method: method as string, params: params as Reply });
      const reply = replies[method as string];
      if (!reply) return { result: {} };
      return reply(params as Reply);
    },
    mcp_http_disconnect: () => null,
    open_external_url: () => null,
  });
  await api.connectToHttpServer("demo", "http://127.0.0.1:1/mcp", undefined, PROJECT);
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
});

afterEach(async () => {
  cleanup();
  await api.disconnectAll();
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  useStudioStore.setState({ oauthState: { ...useStudioStore.getState().oauthState, currentToken: null, projectPath: undefined } });
  delete window.__MARROWDESK__;
});

function openTab(widgetsPort: number, auth = {}) {
  const id = useProjectTabStore.getState().addTab(project(widgetsPort));
  useProjectTabStore.getState().updateTabAuth(id, auth);
}

function show(props: Partial<WidgetRendererProps> = {}) {
  const all = { uri: "ui://widget/g.html", data: { structuredContent: { greeting: "hi" } }, projectPath: PROJECT, ...props };
  const view = render(<ThemeProvider><WidgetRenderer {...all} /></ThemeProvider>);
  const rerender = (next: Partial<WidgetRendererProps>) => view.rerender(<ThemeProvider><WidgetRenderer {...all} {...next} /></ThemeProvider>);
  return { ...view, rerender };
}

const frames = () => screen.queryAllByTestId("widget-frame") as HTMLIFrameElement[];
const waitForFrame = () => waitFor(() => {
  expect(frames()).toHaveLength(1);
  return frames()[0];
});

// What the host posted to a frame: [message, target origin] pairs.
function postsTo(frame: HTMLIFrameElement) {
  const posted: Array<[Record<string, unknown>, string]> = [];
  vi.spyOn(frame.contentWindow!, "postMessage").mockImplementation(((message: Record<string, unknown>, origin: string) => {
    posted.push([message, origin]);
  }) as typeof window.postMessage);
  return posted;
}

const fromFrame = (frame: HTMLIFrameElement | Window, data: unknown) =>
  act(() => {
    const source = frame instanceof HTMLIFrameElement ? frame.contentWindow : frame;
    window.dispatchEvent(new MessageEvent("message", { data, source }));
  });

const answers = (posted: Array<[Record<string, unknown>, string]>) =>
  posted.filter(([m]) => m.type === "ZANDOR_WIDGET_RPC_RESPONSE").map(([m]) => m);

describe("widget host", () => {
  it("composes the resource into an opaque-origin frame and pushes the output once loaded", async () => {
    openTab(0);
    show();
    const frame = await waitForFrame();
    expect(frame.getAttribute("src")).toBe("blob:widget/1");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-forms");
    expect(sent.find((s) => s.method === "resources/read")?.params).toEqual({ uri: "ui://widget/g.html" });
    expect(await blobs[0].text()).toContain('toolOutput: {"greeting":"hi"}');

    const posted = postsTo(frame);
    await act(async () => frame.dispatchEvent(new Event("load")));
    await waitFor(() => expect(frame.style.opacity).toBe("1"));
    const types = posted.map(([m]) => m.type);
    expect(types.slice(0, 2)).toEqual(["ZANDOR_INJECT_OPENAI", "toolOutput"]);
    expect(types).toContain("ZANDOR_THEME_CHANGE");
    expect(posted.every(([, origin]) => origin === "*")).toBe(true);
    expect(posted[0][0].data).toMatchObject({ toolOutput: { structuredContent: { greeting: "hi" } }, theme: "dark", displayMode: "inline" });
  });

  it("loads a development server page at its own origin and posts only to that origin", async () => {
    openTab(3001);
    localStorage.setItem(WIDGETS_PORT_KEY, "4999");
    show();
    const frame = await waitForFrame();
    expect(frame.getAttribute("src")).toBe("http://localhost:3001/g");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin allow-forms");
    const posted = postsTo(frame);
    fromFrame(frame, { type: "ZANDOR_WIDGET_READY" });
    await waitFor(() => expect(posted.length).toBeGreaterThan(0));
    expect(new Set(posted.map(([, origin]) => origin))).toEqual(new Set(["http://localhost:3001"]));
    expect(sent.some((s) => s.method === "resources/read")).toBe(false);

    fromFrame(frame, { type: "ZANDOR_WIDGET_RESIZE", height: 300 });
    await waitFor(() => expect(frame.style.height).toBe("284px"));
  });

  it("never borrows the stored port for a named project without a tab", async () => {
    localStorage.setItem(WIDGETS_PORT_KEY, "3001");
    show();
    const frame = await waitForFrame();
    expect(frame.getAttribute("src")).toBe("blob:widget/1");
  });

  it("answers each tool call by its id with the project's credentials, also a failed one", async () => {
    openTab(0, { jwtToken: "tab-jwt", apiKey: "tab-key" });
    const completed: unknown[] = [];
    window.addEventListener("widget-tool-call-complete", (e) => completed.push((e as CustomEvent).detail));
    show();
    const frame = await waitForFrame();
    const posted = postsTo(frame);

    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const first = replies["tools/call"];
    replies["tools/call"] = (params) => {
      if (params.name === "slow") return held.then(() => first(params)) as unknown as Reply;
      if (params.name === "broken") throw "Tool exploded";
      return first(params);
    };
    fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "callTool", args: ["slow", { n: 1 }], id: "7-1" });
    fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "callTool", args: ["fast"], id: "7-2" });
    fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "callTool", args: ["broken", {}], id: "7-3" });
    await waitFor(() => expect(answers(posted).map((m) => m.id)).toEqual(["7-2", "7-3"]));
    release();
    await waitFor(() => expect(answers(posted)).toHaveLength(3));

    const byId = Object.fromEntries(answers(posted).map((m) => [m.id, m.result]));
    expect(byId["7-1"]).toMatchObject({ structuredContent: { echoed: { n: 1, _meta: { jwtToken: "tab-jwt", token: "tab-jwt", apiKey: "tab-key" } } }, isError: false });
    expect(byId["7-2"]).toMatchObject({ structuredContent: { echoed: { _meta: { apiKey: "tab-key" } } }, isError: false });
    expect(byId["7-3"]).toEqual({ result: "Tool exploded", isError: true });
    expect(completed).toContainEqual({ toolName: "broken", toolArgs: {}, result: null, error: "Tool exploded" });
  });

  it.each([
    [{ currentToken: { access_token: "studio-oauth" }, projectPath: PROJECT }, "studio-oauth"],
    [{ currentToken: { access_token: "studio-oauth" }, projectPath: "/p/other" }, undefined],
    [{ currentToken: { access_token: "studio-oauth" } }, undefined],
  ])("sends the studio-wide OAuth token only to the project that obtained it (%j)", async (oauth, token) => {
    openTab(0);
    useStudioStore.setState({ oauthState: { ...useStudioStore.getState().oauthState, ...oauth } });
    show();
    const frame = await waitForFrame();
    const posted = postsTo(frame);
    fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "callTool", args: ["whoami", {}], id: 1 });
    await waitFor(() => expect(answers(posted)).toHaveLength(1));
    const call = sent.filter((s) => s.method === "tools/call").at(-1)!;
    expect((call.params.arguments as Reply)._meta).toEqual(token ? { jwtToken: token, token } : undefined);
  });

  it("opens a widget's address only once the user confirms the whole address, dropping requests meanwhile", async () => {
    openTab(0);
    show();
    const frame = await waitForFrame();
    const posted = postsTo(frame);
    const opened = () => shell.calls.filter(([c]) => c === "open_external_url").map(([, a]) => a.url);
    const request = (href: string, id: string) => fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "openExternal", args: [{ href }], id });
    const long = `https://example.com/a?${"q=1&".repeat(60)}end`;

    request(long, "o1");
    request("mailto:a@example.com?body=hi", "o2");
    await waitFor(() => expect(answers(posted).map((m) => [m.id, m.result])).toEqual([["o1", null], ["o2", null]]));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByTestId("external-address").textContent).toBe(long);
    expect(opened()).toEqual([]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Open" }));
    await waitFor(() => expect(opened()).toEqual([long]));
    expect(screen.queryByRole("dialog")).toBeNull();

    // The request dropped while the dialog showed is not asked again; a new one is, and Cancel opens nothing.
    request("mailto:b@example.com", "o3");
    fireEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    // Addresses that are not web or mail addresses are refused without asking.
    for (const href of ["javascript:alert(1)", "file:///etc/passwd"]) request(href, href);
    await waitFor(() => expect(answers(posted)).toHaveLength(5));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opened()).toEqual([long]);
  });

  it("drops a declined widget's further address requests until it loads again; Escape declines like Cancel", async () => {
    openTab(0);
    const view = show({ dataVersion: 1 });
    const frame = await waitForFrame();
    const posted = postsTo(frame);
    const opened = () => shell.calls.filter(([c]) => c === "open_external_url").map(([, a]) => a.url);
    const request = (href: string, id: string) => fromFrame(frame, { type: "ZANDOR_WIDGET_RPC", method: "openExternal", args: [{ href }], id });
    // As a widget that asks again and again does: a burst after each answer.
    const burst = async (prefix: string) => {
      const before = answers(posted).length;
      for (let i = 0; i < 3; i++) request(`https://example.com/${prefix}${i}`, `${prefix}${i}`);
      await waitFor(() => expect(answers(posted)).toHaveLength(before + 3));
    };
    const answer = async (how: "Cancel" | "Open" | "Escape") => {
      const dialog = await screen.findByRole("dialog");
      if (how === "Escape") fireEvent.keyDown(dialog, { key: "Escape" });
      else fireEvent.click(within(dialog).getByRole("button", { name: how }));
      expect(screen.queryByRole("dialog")).toBeNull();
    };

    await burst("a");
    await answer("Cancel");
    await burst("b");
    expect(screen.queryByRole("dialog")).toBeNull();

    // A new result loads the widget again: it may ask, and a confirmed address opens once.
    view.rerender({ dataVersion: 2 });
    await burst("c");
    await answer("Open");
    expect(opened()).toEqual(["https://example.com/c0"]);
    await burst("d");
    await answer("Escape");
    await burst("e");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opened()).toEqual(["https://example.com/c0"]);
  });

  it("ignores other windows, keeps two widgets' heights apart and answers only known methods", async () => {
    openTab(0);
    render(
      <ThemeProvider>
        <WidgetRenderer uri="ui://widget/a.html" data={{}} projectPath={PROJECT} />
        <WidgetRenderer uri="ui://widget/b.html" data={{}} projectPath={PROJECT} />
      </ThemeProvider>,
    );
    await waitFor(() => expect(frames()).toHaveLength(2));
    const [a, b] = frames();
    const posted = postsTo(a);
    fromFrame(a, { type: "ZANDOR_WIDGET_RESIZE", height: 640 });
    fromFrame(window, { type: "ZANDOR_WIDGET_RESIZE", height: 900 });
    fromFrame(window, { type: "ZANDOR_WIDGET_RPC", method: "setWidgetState", args: [{}], id: "x" });
    fromFrame(a, { type: "ZANDOR_WIDGET_RPC", method: "unknownMethod", args: [], id: "u" });
    fromFrame(a, { type: "ZANDOR_WIDGET_RPC", method: "requestDisplayMode", args: [{ mode: "pip" }], id: "d" });
    await waitFor(() => expect(answers(posted).map((m) => m.id)).toEqual(["d"]));
    expect(a.style.height).toBe("640px");
    expect(b.style.height).toBe("100px");
  });

  it("shows a resource without content as a failure, and a reported error too", async () => {
    openTab(0);
    replies["resources/read"] = () => ({ result: { contents: [{ uri: "ui://widget/g.html" }] } });
    show();
    await screen.findByText("Widget resource returned no content (URI: ui://widget/g.html)");
    expect(screen.getByText("Failed to load widget")).toBeTruthy();
    cleanup();

    replies["resources/read"] = () => ({ result: { contents: [{ blob: btoa("<p>ok</p>") }] } });
    show();
    const frame = await waitForFrame();
    expect(await blobs.at(-1)!.text()).toContain("<p>ok</p>");
    fromFrame(frame, { type: "ZANDOR_WIDGET_ERROR", error: "boom" });
    await screen.findByText("Failed to load widget");
  });

  it("pushes again when the data version rises with the same data", async () => {
    openTab(0);
    const { rerender } = show({ dataVersion: 0 });
    const frame = await waitForFrame();
    const posted = postsTo(frame);
    fromFrame(frame, { type: "ZANDOR_WIDGET_READY" });
    await waitFor(() => expect(posted.filter(([m]) => m.type === "toolOutput")).toHaveLength(1));
    rerender({ dataVersion: 1 });
    await waitFor(() => expect(posted.filter(([m]) => m.type === "toolOutput")).toHaveLength(2));
  });
});
