import { afterEach, describe, expect, it, vi } from "vitest";
import {
  chooseFrameSource, composeWidgetDocument, frameSandbox, unwrapWidgetOutput, WIDGET_DOCUMENT_POLICY, widgetHeight,
} from "@/components/widgets";

const scripts = (html: string) => [...new DOMParser().parseFromString(html, "text/html").querySelectorAll("script")];

// Runs a composed document's first script in this window and gives what it made of `window.openai`.
function runBridge(html: string) {
  vi.useFakeTimers();
  try {
    new Function(scripts(html)[0].textContent!)();
    return (window as unknown as { openai: Record<string, unknown> }).openai;
  } finally {
    vi.clearAllTimers();
    vi.useRealTimers();
  }
}

afterEach(() => {
  delete (window as unknown as { openai?: unknown }).openai;
  document.documentElement.classList.remove("dark");
});

describe("frame source", () => {
  it.each([
    ["ui://widget/x.html", 3001, "http://localhost:3001/x"],
    ["/widgets/x", 3001, "http://localhost:3001/x"],
    ["/x", 3001, "http://localhost:3001/x"],
    ["x", 3001, "http://localhost:3001/x"],
    ["https://widgets.example/x", 3001, "http://localhost:3001/https://widgets.example/x"],
    ["https://widgets.example/x", 0, "https://widgets.example/x"],
    ["http://127.0.0.1:7000/x", undefined, "http://127.0.0.1:7000/x"],
    ["ui://widget/x.html", 0, undefined],
    ["ui://widget/x.html", undefined, undefined],
    ["javascript:alert(1)", undefined, undefined],
  ])("%s with port %s loads %s", (uri, port, url) => {
    const source = chooseFrameSource(uri, port);
    expect(source.kind === "resource" ? undefined : source.url).toBe(url);
  });

  it.each([
    ["ui://widget/x.html", 3001, "marrowdesk-app://localhost", "allow-scripts allow-same-origin allow-forms"],
    ["ui://widget/x.html", 0, "marrowdesk-app://localhost", "allow-scripts allow-forms"],
    ["https://widgets.example/x", 0, "marrowdesk-app://localhost", "allow-scripts allow-same-origin allow-forms"],
    // A page of the interface's own origin would reach its storage and shell.
    ["http://localhost:9000/w", 0, "http://localhost:9000", "allow-scripts allow-forms"],
    ["x", 9000, "http://localhost:9000", "allow-scripts allow-forms"],
  ])("%s with port %s under %s is sandboxed %s", (uri, port, origin, sandbox) => {
    expect(frameSandbox(chooseFrameSource(uri, port), origin)).toBe(sandbox);
  });
});

describe("resize bounds", () => {
  it.each([
    [10, false, 50], [5000, false, 2000], [300, false, 300],
    [60, true, 50], [300, true, 284], [5000, true, 2000],
    [0, false, undefined], [-5, false, undefined], ["300", false, undefined], [Number.NaN, false, undefined],
  ])("a report of %s (development server %s) gives %s", (reported, devServer, height) => {
    expect(widgetHeight(reported, devServer)).toBe(height);
  });
});

describe("composed document", () => {
  const data = { data: { greeting: "hi" }, _meta: { source: "t" } };

  it.each([
    ["with a head", "<!DOCTYPE html><html><head><title>t</title></head><body><p>w</p></body></html>", true, "head"],
    ["with only </head>", "<html><title>t</title></head><body><p>w</p></body></html>", false, "head"],
    ["with only </body>", "<HTML><body><p>w</p></body></HTML>", false, "body"],
    ["with neither", "<!doctype html><p>w</p>", false, "front"],
  ])("a full document %s gets the bridge in its place", (_name, html, policy, place) => {
    const composed = composeWidgetDocument(html, data, "light");
    const script = composed.indexOf("<script>");
    expect(composed.includes(WIDGET_DOCUMENT_POLICY)).toBe(policy);
    if (policy) expect(composed.indexOf(WIDGET_DOCUMENT_POLICY)).toBeLessThan(composed.indexOf("<title>"));
    if (place === "head") expect(composed.indexOf("</script></head>")).toBeGreaterThan(script);
    if (place === "body") expect(composed).toMatch(/<p>w<\/p><script>[\s\S]*<\/script><\/body>/);
    if (place === "front") expect(script).toBe(0);
    const openai = runBridge(composed);
    expect(openai).toMatchObject({ toolOutput: { greeting: "hi" }, toolResponseMetadata: { source: "t" }, widgetState: {}, theme: "light" });
  });

  it("wraps a fragment with the raw output and no bridge methods", () => {
    const composed = composeWidgetDocument("<div id=\"w\">widget</div>", data);
    const parsed = new DOMParser().parseFromString(composed, "text/html");
    expect(parsed.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content")).toBe(WIDGET_DOCUMENT_POLICY);
    expect(parsed.body.querySelector("#w")?.textContent).toBe("widget");
    expect(runBridge(composed)).toEqual({ toolOutput: data });
  });

  it.each([
    [{ data: 1, structuredContent: 2 }, 1],
    [{ structuredContent: { a: 1 } }, { a: 1 }],
    [{ content: [] }, { content: [] }],
    ["text", "text"],
  ])("the widget's output of %j is %j", (output, unwrapped) => {
    expect(unwrapWidgetOutput(output)).toEqual(unwrapped);
  });

  it("keeps hostile output inside the bridge script", () => {
    const hostile = { text: "</script><script>window.escaped = true</script><!--", line: "a\u2028b\u2029c", tag: "</SCRIPT >" };
    for (const html of ["<html><head></head><body></body></html>", "<p>fragment</p>"]) {
      const composed = composeWidgetDocument(html, { structuredContent: hostile, data: hostile });
      expect(composed).not.toMatch(/<\/script><script>window/i);
      expect(composed).not.toMatch(/[\u2028\u2029]/);
      expect(scripts(composed)).toHaveLength(1);
      const output = runBridge(composed).toolOutput as Record<string, unknown>;
      expect(output.text ?? (output.data as Record<string, unknown>).text).toBe(hostile.text);
      expect((window as unknown as { escaped?: boolean }).escaped).toBeUndefined();
    }
  });

  it("gives two calls of one millisecond their own ids and resolves each by its id, also with an empty result", async () => {
    const posted: Array<Record<string, unknown>> = [];
    vi.spyOn(window, "postMessage").mockImplementation(((message: Record<string, unknown>) => void posted.push(message)) as typeof window.postMessage);
    vi.spyOn(Date, "now").mockReturnValue(1700000000000);
    const openai = runBridge(composeWidgetDocument("<html><head></head></html>", {})) as { callTool: (n: string, a: unknown) => Promise<unknown> };
    const first = openai.callTool("a", { x: 1 });
    const second = openai.callTool("b", {});
    const calls = posted.filter((m) => m.type === "ZANDOR_WIDGET_RPC");
    expect(calls.map((m) => m.args)).toEqual([["a", { x: 1 }], ["b", {}]]);
    expect(calls[0].id).not.toBe(calls[1].id);
    const reply = (id: unknown, result: unknown, source: Window | null = window) =>
      window.dispatchEvent(new MessageEvent("message", { data: { type: "ZANDOR_WIDGET_RPC_RESPONSE", id, result }, source }));
    reply(calls[1].id, "", null);
    reply(calls[1].id, "");
    reply(calls[0].id, { result: "A", isError: false });
    await expect(second).resolves.toBe("");
    await expect(first).resolves.toEqual({ result: "A", isError: false });
  });

  it("writes output that is not JSON as null and puts the dark class on for the dark theme", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const openai = runBridge(composeWidgetDocument("<html><head></head></html>", { data: cyclic }, "dark"));
    expect(openai.toolOutput).toBeNull();
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});
