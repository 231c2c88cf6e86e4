import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MessageView } from "@/components/chat/message-view";
import { LogRow } from "@/components/inspector/logs/log-row";
import { PromptDetail } from "@/components/inspector/prompts/prompt-detail";
import { ResourceContent } from "@/components/inspector/resources/resource-content";
import { TaskDetail } from "@/components/inspector/tasks/task-detail";
import { OpsNodeDetails } from "@/components/ops-flow/ops-node-details";
import { PreviewedText } from "@/components/shared/previewed-text";
import { RunResult } from "@/components/test-cases/run-result";
import { ResultBox } from "@/components/tools/result-box";
import { textOfParts } from "@/components/shared/save-file";
import { headOf, jsonHeadOf, jsonPreviewOf, jsonText, PREVIEW_CHARACTERS, previewNotice, previewOf, utf8Length } from "@/lib/text-preview";
import { jsonInParts, jsonTextParts, textParts } from "@/lib/text-preview/text-parts";

// A server's text longer than the preview, in few long lines (so the page under test stays small).
const LINE = "line é ".padEnd(8000, "-");
const LONG = Array.from({ length: 40 }, (_, i) => `${i} ${LINE}`).join("\n");

describe("the preview of a long text", () => {
  it.each([
    ["a short text is whole", "abc", 5, "abc", false],
    ["a text of exactly the limit is whole", "abcde", 5, "abcde", false],
    ["a longer one keeps its head", "abcdefg", 5, "abcde", true],
    ["a cut never splits a surrogate pair", "abcd😀xyz", 5, "abcd", true],
    ["a pair that ends at the limit stays", "abc😀xyz", 5, "abc😀", true],
  ])("%s", (_, text, limit, shown, cut) => {
    const preview = previewOf(text, limit);
    expect(preview).toEqual({ shown, cut, wholeCharacters: text.length, wholeBytes: new TextEncoder().encode(text).length });
    expect(headOf(text, limit)).toBe(shown);
  });

  it("counts UTF-8 bytes as the encoder writes them, lone surrogates too", () => {
    for (const text of ["", "plain", "é", "€", "😀", "a\ud800b", "\udc00", "x\ud83d"]) {
      expect(utf8Length(text), JSON.stringify(text)).toBe(new TextEncoder().encode(text).length);
    }
  });

  it("states the shown and the whole size", () => {
    const text = "x".repeat(PREVIEW_CHARACTERS) + "é".repeat(1024 * 1024);
    expect(previewNotice(previewOf(text))).toBe("Showing the first 262,144 of 1,310,720 characters (2.3 MB)");
  });
});

describe("the preview of a long value's JSON", () => {
  const long = (n: number, piece = "ab") => piece.repeat(Math.ceil(n / piece.length)).slice(0, n);
  const when = new Date(Date.UTC(2026, 0, 2));
  const VALUES: Array<[string, unknown]> = [
    ["a short object", { a: 1, b: [true, null, "x"] }],
    ["a long string at the top", long(300)],
    ["a long string deep inside", { content: [{ type: "text", text: long(500, "row é\n") }], isError: false }],
    ["escapes across the cut", { text: long(120, 'q"\\\t\u0001\u001f/') }],
    ["a pair across the cut", { text: long(301, "a😀") }],
    ["lone surrogates", ["\ud800".repeat(40), "x\udc00y".repeat(30)]],
    ["long keys", { [long(150, "k€")]: long(150, "v"), ["\n".repeat(90)]: 1 }],
    ["many small members", Array.from({ length: 80 }, (_, i) => ({ i, name: `n${i}`, deep: { list: [i, [i], {}] } }))],
    ["empty containers and numbers", { a: [], o: {}, n: [0, -0, 1.5e300, NaN, Infinity, -1e-7] }],
    ["what JSON leaves out or writes as null", { u: undefined, f: () => 1, s: Symbol("s"), list: [undefined, () => 1], when, n: new Number(3), t: new String("t") }],
    ["a toJSON of its own", { inner: { toJSON: (key: string) => ({ key, text: long(200) }) } }],
    ["a number", 42],
    ["nothing", undefined],
    ["a cycle", (() => { const a: Record<string, unknown> = {}; a.self = a; return a; })()],
  ];

  it.each(VALUES)("%s: the head and the sizes are those of the whole text", (name, value) => {
    for (const limit of [1, 7, 64, 101, 1000, 100_000]) {
      const whole = previewOf(jsonText(value), limit);
      expect(jsonPreviewOf(value, limit), `limit ${limit}`).toEqual(whole);
      // The head alone: the whole preview when it fits, else its head (or the preview of the
      // text a value without a walk of its own writes).
      // (A cyclic value's head may end before its cycle is met.)
      const head = jsonHeadOf(value, limit);
      if (name === "a cycle") continue;
      if (typeof head === "string") expect([head, whole.cut], `head at limit ${limit}`).toEqual([whole.shown, true]);
      else expect(head, `head at limit ${limit}`).toEqual(whole);
    }
  });

  it.each(VALUES)("%s: written in parts, the whole is the value's JSON, each part about its size", async (name, value) => {
    for (const size of [1, 7, 64, 1000, 1024 * 1024]) {
      if (name === "a cycle") {
        expect(() => [...jsonTextParts(value, size)]).toThrow(TypeError);
        continue;
      }
      const parts = [...jsonTextParts(value, size)];
      expect(parts.join(""), `parts of ${size}`).toBe(jsonText(value));
      // A part ends at a member, or inside a long string: never long past its size.
      for (const part of parts.slice(0, -1)) expect(part.length).toBeGreaterThanOrEqual(size);
    }
    expect(await textOfParts(jsonInParts(value))).toBe(jsonText(value));
  });

  it.each([["plain", "abcdefgh", 3], ["a pair at a part's end", "ab😀cd😀😀e", 3], ["pairs in parts of one", "😀a😀", 1], ["one part", "abc", 10]])("a text of %s is cut into parts that split no pair", (_, text, size) => {
    const parts = [...textParts(text, size)];
    expect(parts.join("")).toBe(text);
    for (const part of parts) expect(part.length > 0 && part.length <= Math.max(size, 2) && (part.charCodeAt(part.length - 1) & 0xfc00) !== 0xd800).toBe(true);
  });
});

describe("a long text on the page", () => {
  let writeText: ReturnType<typeof vi.fn>;
  let saved: Blob[];
  let downloads: string[];
  beforeEach(() => {
    writeText = vi.fn(async () => {});
    Object.assign(navigator, { clipboard: { writeText } });
    saved = [];
    downloads = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (saved.push(blob), `blob:saved/${saved.length}`));
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      downloads.push(this.download);
    });
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("shows its head only, and offers the whole by copy and as a saved file", async () => {
    render(<PreviewedText text={LONG} fileName="whole.txt">{(shown) => <pre data-testid="shown">{shown}</pre>}</PreviewedText>);
    // The whole head is drawn a frame after its first characters.
    await waitFor(() => expect(screen.getByTestId("shown").textContent).toBe(LONG.slice(0, PREVIEW_CHARACTERS)));
    const notice = screen.getByTestId("text-preview");
    expect(notice.dataset.wholeCharacters).toBe(String(LONG.length));
    expect(within(notice).getByTestId("text-preview-size").textContent).toBe(previewNotice(previewOf(LONG)));

    fireEvent.click(within(notice).getByRole("button", { name: "Copy all" }));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith(LONG));
    expect(await within(notice).findByRole("button", { name: "Copied!" })).toBeTruthy();

    fireEvent.click(within(notice).getByRole("button", { name: "Save to file" }));
    await waitFor(() => expect(downloads).toEqual(["whole.txt"]));
    expect(await saved[0].text()).toBe(LONG);
  });

  it("writes a result's whole JSON only for its copy and its saved file", async () => {
    const result = { content: [{ type: "text", text: LONG }] };
    const whole = JSON.stringify(result, null, 2);
    render(<ResultBox result={result} durationMs={1} onDismiss={() => {}} />);
    await waitFor(() => expect(screen.getByTestId("tool-result-json").textContent).toBe(whole.slice(0, PREVIEW_CHARACTERS)));
    expect(screen.getByTestId("text-preview-size").textContent).toBe(previewNotice(previewOf(whole)));

    fireEvent.click(screen.getByRole("button", { name: "Copy all" }));
    await waitFor(() => expect(writeText).toHaveBeenLastCalledWith(whole));
    fireEvent.click(screen.getByRole("button", { name: "Copy result" }));
    await waitFor(() => expect(writeText).toHaveBeenCalledTimes(2));
    expect(writeText).toHaveBeenLastCalledWith(whole);
    fireEvent.click(screen.getByRole("button", { name: "Save to file" }));
    await waitFor(() => expect(downloads).toEqual(["tool-result.json"]));
    expect(await saved[0].text()).toBe(whole);
  });

  it("adds nothing to a text that fits", () => {
    render(<PreviewedText text="short" fileName="whole.txt">{(shown) => <pre data-testid="shown">{shown}</pre>}</PreviewedText>);
    expect(screen.getByTestId("shown").textContent).toBe("short");
    expect(screen.queryByTestId("text-preview")).toBeNull();
  });

  const task = { taskId: "t1", toolName: "slow", toolArguments: {}, status: "completed", createdAt: new Date().toISOString() };
  const logEntry = { id: "1", timestamp: new Date().toISOString(), source: "server" as const, level: "info", message: LONG };
  const traffic = {
    id: "2", timestamp: new Date().toISOString(), source: "traffic" as const, direction: "response" as const, method: "tools/call", requestId: "r1", connectionId: "c1",
    result: { content: [{ type: "text", text: LONG }] }, transportType: "stdio" as const,
  };
  const opsNode = { id: "n1", type: "tool_result" as const, timestamp: 0, turnId: "t", data: { label: "slow", toolName: "slow", status: "success" as const, result: LONG } };
  const testCase = {
    id: "c1", title: "case", scenario: "", userPrompt: "", expectedToolCalls: [], expectedOutput: "", status: "passed" as const,
    lastRunMessages: [{ role: "user" as const, content: "go" }, { role: "tool" as const, content: LONG, toolCallId: "x" }, { role: "assistant" as const, content: LONG }],
  };
  const flags = { widgets: false, text: true };
  const openRow = (view: HTMLElement) => fireEvent.click(view.querySelector("button[aria-expanded=false]")!);

  // Each place that shows a server's text, with the click that opens it where it starts closed.
  const PLACES: Array<[string, ReactElement, ((view: HTMLElement) => void)?]> = [
    ["the tools page's result", <ResultBox result={{ content: [{ type: "text", text: LONG }] }} durationMs={1} onDismiss={() => {}} />],
    ["the tools page's error", <ResultBox result={{ content: [{ type: "text", text: LONG }], isError: true }} durationMs={1} onDismiss={() => {}} />],
    ["a resource's content", <ResourceContent text={LONG} language="text" />],
    ["a prompt's message", <PromptDetail prompt={{ name: "p" }} executing={false} result={{ messages: [{ role: "user", content: { type: "text", text: LONG } }] }} copied={false} onCopy={() => {}} />],
    ["a prompt's error", <PromptDetail prompt={{ name: "p" }} executing={false} result={{ error: LONG }} copied={false} onCopy={() => {}} />],
    ["a task's result", <TaskDetail task={{ ...task, result: { content: [{ type: "text", text: LONG }] } }} refreshing={false} onRefresh={() => {}} onCancel={() => {}} onRemove={() => {}} />],
    ["a task's result as rich text", <TaskDetail task={{ ...task, result: `Done. ${LONG}` }} refreshing={false} onRefresh={() => {}} onCancel={() => {}} onRemove={() => {}} />],
    ["an opened server log row", <LogRow entry={logEntry} showSource showProject={false} />, openRow],
    ["an opened traffic row", <LogRow entry={traffic} showSource showProject={false} />, openRow],
    ["a chat tool result in the operation flow", <OpsNodeDetails node={opsNode} onClose={() => {}} />],
    ["a chat message", <MessageView message={{ role: "assistant", content: LONG }} tools={[]} flags={flags} />],
    ["a test run, formatted", <RunResult testCase={testCase} modelName="m" />],
    ["a test run, raw", <RunResult testCase={testCase} modelName="m" />, (view) => fireEvent.click(within(view).getByText("Raw"))],
  ];

  it.each(PLACES)("%s shows a bounded preview and states the whole size", (_, element, open) => {
    const { container } = render(element);
    open?.(container);
    const notices = screen.getAllByTestId("text-preview");
    for (const notice of notices) expect(Number(notice.dataset.wholeCharacters)).toBeGreaterThanOrEqual(LONG.length);
    // No place holds the whole text: one preview's worth per notice, besides a few short lines.
    expect(container.textContent!.length).toBeLessThan(notices.length * PREVIEW_CHARACTERS + 2000);
    expect(container.textContent).toContain(LONG.slice(0, 1000));
  });

  it("numbers and colours only the preview of a resource", async () => {
    const json = JSON.stringify(Array.from({ length: 100 }, (_, i) => ({ row: i, text: LINE.slice(0, 3000) })), null, 2);
    render(<ResourceContent text={json} language="json" />);
    const content = screen.getByTestId("resource-content");
    const shown = json.slice(0, PREVIEW_CHARACTERS);
    await waitFor(() => expect(content.querySelector("code")!.textContent).toBe(shown));
    const lines = shown.split("\n").length;
    expect(content.querySelector("[aria-hidden]")!.textContent).toBe(Array.from({ length: lines }, (_, i) => i + 1).join("\n"));
    expect(content.querySelectorAll("code span").length).toBeGreaterThan(0);
    fireEvent.click(screen.getByText("Save to file"));
    await waitFor(() => expect(downloads).toEqual(["resource.json"]));
  });

  it("cuts the one-line summary of a log row", () => {
    render(<LogRow entry={logEntry} showSource showProject={false} />);
    const summary = screen.getByTestId("log-text");
    expect(summary.textContent).toBe(LONG.slice(0, 1000));
    expect(summary.title).toBe(LONG.slice(0, 1000));
  });
});
