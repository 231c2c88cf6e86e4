import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useEffect, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider } from "@/components/theme";
import { customWidth, formFields, leftPanePercent, previewData, returnedToken, ToolsPage } from "@/components/tools";
import { FIRST_FIELDS } from "@/components/tools/tool-form-fields";
import { firstLines, PREVIEW_CHARACTERS } from "@/lib/text-preview";
import { watchRefusedRequests } from "@/components/project-shell";
import { api } from "@/lib/api";
import { setSignInStatus, STARTED_IN_BROWSER, useSignInStatus } from "@/lib/oauth";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { browserStorageText } from "./support/store-support";
import { installShell } from "./support/fake-shell";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: vi.fn() }) }));

// The page against one HTTP project of the fake shell, whose server lists `tools` and answers
// each call from `answer`.

const PROJECT = "/p/tools";
type Reply = Record<string, unknown>;
const FORM_TOOL = {
  name: "configure",
  description: "Sets things up",
  inputSchema: {
    type: "object",
    properties: {
      verbose: { type: "boolean", description: "Say more" },
      mood: { type: "string", enum: ["calm", "loud"], title: "Mood" },
      times: { type: "integer", minimum: 1, description: "How often" },
      label: { type: "string", default: "fixed" },
      size: { type: "number", enum: [1, 2] },
      tags: { type: "array" },
      options: { type: "object" },
    },
    required: ["mood", "times"],
  },
};
const TOOLS = [
  FORM_TOOL,
  { name: "run_later", inputSchema: { type: "object" }, execution: { taskSupport: "required" } },
  { name: "maybe_later", inputSchema: { type: "object" }, execution: { taskSupport: "optional" } },
  { name: "greet", inputSchema: {}, _meta: { ui: { resourceUri: "ui://widget/g.html" } } },
];
let answer: (params: Reply) => Reply | Promise<Reply>;
let calls: Reply[];
let listings: number;
let listFailure: string | null;
// When set, tools/list answers these tools once the gate opens.
let listGate: { opened: Promise<unknown>; tools: Reply[] } | null;

const record: ProjectRecord = { name: "tools", path: PROJECT, connectionType: "http", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" };

beforeEach(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  calls = [];
  listings = 0;
  listFailure = null;
  listGate = null;
  answer = () => ({ result: { content: [{ type: "text", text: "done" }] } });
  installShell({
    mcp_connect_http: () => ({ connectionId: "http_tools", transport: "streamable" }),
    mcp_http_send: async ({ method, params }) => {
      if (method === "tools/list" && listGate) {
        const { opened, tools } = listGate;
        await opened;
        return { result: { tools } };
      }
      if (method === "tools/list" && listFailure) throw listFailure;
      if (method === "tools/list") return (listings++, { result: { tools: TOOLS } });
      if (method === "tools/call") return (calls.push(params as Reply), answer(params as Reply));
      if (method === "resources/read") return { result: { contents: [{ text: "<p>w</p>" }] } };
      return { result: {} };
    },
    mcp_http_disconnect: () => null,
    "plugin:credentials|set": () => null,
    "plugin:credentials|delete": () => null,
  });
  URL.createObjectURL = vi.fn(() => "blob:widget/1");
  URL.revokeObjectURL = vi.fn();
  await api.connectToHttpServer("tools", "http://127.0.0.1:1/mcp", undefined, PROJECT);
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
  const id = useProjectTabStore.getState().addTab(record);
  useProjectTabStore.getState().updateTabConnection(id, { isConnected: true });
  useStudioStore.setState({ tools: [], jwtToken: null, apiKey: null });
  useSignInStatus.setState({ byTab: {} });
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  await api.disconnectAll();
  delete window.__MARROWDESK__;
});

const showPage = () => render(<ThemeProvider><ToolsPage /></ThemeProvider>);

// The page as the shell holds it: built afresh at every "project-switched".
function RebuiltAtSwitch() {
  const [built, setBuilt] = useState(0);
  useEffect(() => {
    const bump = () => setBuilt((n) => n + 1);
    window.addEventListener(PROJECT_SWITCHED_EVENT, bump);
    return () => window.removeEventListener(PROJECT_SWITCHED_EVENT, bump);
  }, []);
  return <ToolsPage key={built} />;
}

async function openTool(name: string) {
  showPage();
  fireEvent.click(await screen.findByText(name, { selector: "[data-testid=tool-row] *" }));
  return screen.getByTestId("tool-view");
}

const lastArguments = () => calls.at(-1)!.arguments as Reply;

describe("tool list", () => {
  it("lists the tools with their count, filters by name only and marks widget tools", async () => {
    showPage();
    await screen.findAllByTestId("tool-row");
    expect(screen.getByText("Select a Tool")).toBeTruthy();
    expect(screen.getByText("Suggested Tools")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Search tools..."), { target: { value: "LATER" } });
    expect(screen.getAllByTestId("tool-row").map((r) => r.dataset.tool)).toEqual(["run_later", "maybe_later"]);
    fireEvent.change(screen.getByLabelText("Search tools..."), { target: { value: "things" } });
    expect(screen.getByText("No tools found")).toBeTruthy();
    expect(within(screen.getByTestId("tool-list")).getByText("4")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Search tools..."), { target: { value: "greet" } });
    expect(within(screen.getByTestId("tool-row")).getByText("UI")).toBeTruthy();
  });

  it("names the project it connects to while the tab connects, with the attempt it is at", () => {
    const tab = useProjectTabStore.getState().tabs[0];
    useProjectTabStore.getState().updateTabConnection(tab.id, { isConnected: false, isConnecting: true, connectionAttempt: 2 });
    showPage();
    expect(screen.getByText("Establishing connection to tools")).toBeTruthy();
    expect(screen.getByTestId("connect-attempt").textContent).toBe("attempt 2 of 5");
  });

  it("says at once why a reply it could not read left the list empty, not \"No tools found\"", async () => {
    listFailure = "Failed to parse response '{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"tools\":[{\"name\":\"ok\"}],\"x\":[[[[[…': JSON nested too deeply: 128 levels";
    showPage();
    expect((await screen.findByTestId("tool-list-failure")).textContent).toBe(`Failed to load tools: ${listFailure}`);
    expect(screen.queryByTestId("tool-placeholder")).toBeNull();
    expect(screen.queryByText("No tools found")).toBeNull();
  });

  it("a failed refresh shows its failure without the tools from before; only an answered empty list says \"No tools found\"", async () => {
    showPage();
    await screen.findAllByTestId("tool-row");
    const list = screen.getByTestId("tool-list");
    listFailure = "HTTP 500: Internal Server Error";
    fireEvent.click(within(list).getByLabelText("Refresh tools"));
    expect((await screen.findByTestId("tool-list-failure")).textContent).toBe("Failed to load tools: HTTP 500: Internal Server Error");
    expect(screen.queryAllByTestId("tool-row")).toEqual([]);
    expect(within(list).getByText("0")).toBeTruthy();
    expect(screen.queryByText("Suggested Tools")).toBeNull();

    let open!: () => void;
    listGate = { opened: new Promise<void>((resolve) => (open = resolve)), tools: [] };
    fireEvent.click(within(list).getByLabelText("Refresh tools"));
    await screen.findAllByTestId("tool-placeholder");
    expect(screen.queryByText("No tools found")).toBeNull();
    expect(screen.queryByTestId("tool-list-failure")).toBeNull();
    act(() => open());
    expect(await screen.findByText("No tools found")).toBeTruthy();
  });

  it("opened again, keeps the tools it holds while it reads the list again, with a sign that it is refreshing", async () => {
    showPage();
    await screen.findAllByTestId("tool-row");
    cleanup();
    let open!: () => void;
    listGate = { opened: new Promise<void>((resolve) => (open = resolve)), tools: [{ name: "fresh", inputSchema: {} }] };
    showPage();
    const list = screen.getByTestId("tool-list");
    expect(await within(list).findByTestId("tool-list-refreshing")).toBeTruthy();
    expect(screen.getAllByTestId("tool-row").map((r) => r.dataset.tool)).toEqual(TOOLS.map((t) => t.name));
    expect(within(list).getByText("4")).toBeTruthy();
    expect(screen.queryByTestId("tool-placeholder")).toBeNull();
    act(() => open());
    await waitFor(() => expect(screen.getAllByTestId("tool-row").map((r) => r.dataset.tool)).toEqual(["fresh"]));
    expect(screen.queryByTestId("tool-list-refreshing")).toBeNull();
  });

  it("empties the list on \"project-switched\" and loads it again 500 ms later", async () => {
    showPage();
    await screen.findAllByTestId("tool-row");
    vi.useFakeTimers({ shouldAdvanceTime: false });
    const before = listings;
    act(() => void window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT)));
    expect(useStudioStore.getState().tools).toEqual([]);
    await act(async () => void vi.advanceTimersByTime(490));
    expect(listings).toBe(before);
    await act(async () => void vi.advanceTimersByTime(20));
    vi.useRealTimers();
    await waitFor(() => expect(useStudioStore.getState().tools).toHaveLength(4));
    expect(listings).toBe(before + 1);
  });
});

describe("long names", () => {
  // The box that shows a name cuts it (the window check sees the layout) and holds it whole for hover.
  const expectCut = (element: HTMLElement, text: string) => {
    expect(element.title).toBe(text);
    expect(element.textContent).toBe(text);
    expect(element.className.split(" ")).toEqual(expect.arrayContaining(["min-w-0", "truncate"]));
  };

  it("cuts a 400-character tool name in the list, the suggestions and the tool view's title; the task button keeps it in its tooltip", async () => {
    const name = `long_${"x".repeat(395)}`;
    (TOOLS as Reply[]).unshift({ name, inputSchema: { type: "object" }, execution: { taskSupport: "optional" } });
    try {
      showPage();
      const row = (await screen.findAllByTestId("tool-row")).find((r) => r.dataset.tool === name)!;
      const shown = screen.getAllByTitle(name);
      expect(shown).toHaveLength(2);
      shown.forEach((element) => expectCut(element, name));
      fireEvent.click(row);
      expectCut(await screen.findByTestId("tool-name"), name);
      expect(screen.getByTitle(`Run "${name}" as Async Task`).textContent).toBe("Run as Async Task");
    } finally {
      TOOLS.shift();
    }
  });
});

describe("input form", () => {
  it("builds fields in schema order with their kinds, required marks and bounds", () => {
    const fields = formFields(FORM_TOOL.inputSchema);
    expect(fields.map((f) => [f.name, f.kind, f.required])).toEqual([
      ["verbose", "checkbox", false], ["mood", "select", true], ["times", "number", true], ["label", "text", false],
      ["size", "select", false], ["tags", "text", false], ["options", "text", false],
    ]);
    expect(fields[1].options).toEqual(["calm", "loud"]);
    expect(fields[2]).toMatchObject({ minimum: 1, integer: true });
  });

  it("sends only what the user touched: booleans, enum text, numbers, parsed JSON for arrays and objects", async () => {
    const view = await openTool("configure");
    const select = within(view).getByLabelText("Mood*") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Select Mood", "calm", "loud"]);
    expect((within(view).getByLabelText("label") as HTMLInputElement).value).toBe("fixed");
    const times = within(view).getByLabelText("times*") as HTMLInputElement;
    expect([times.type, times.min, times.required]).toEqual(["number", "1", true]);

    fireEvent.click(within(view).getByLabelText("verbose"));
    fireEvent.change(select, { target: { value: "loud" } });
    fireEvent.change(times, { target: { value: "3" } });
    fireEvent.change(within(view).getByLabelText("size"), { target: { value: "2" } });
    fireEvent.change(within(view).getByLabelText("tags"), { target: { value: '["a", 1]' } });
    fireEvent.change(within(view).getByLabelText("options"), { target: { value: '{"deep": {"n": 1}}' } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(1));
    expect(lastArguments()).toEqual({ verbose: true, mood: "loud", times: 3, size: "2", tags: ["a", 1], options: { deep: { n: 1 } } });

    fireEvent.change(times, { target: { value: "" } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(lastArguments().times).toBe("");
  });

  it("keeps line breaks in text fields, which grow with their lines, and says which fields take JSON", async () => {
    const view = await openTool("configure");
    const label = within(view).getByLabelText("label") as HTMLTextAreaElement;
    expect([label.tagName, label.rows]).toEqual(["TEXTAREA", 1]);
    fireEvent.change(label, { target: { value: "written by studio\nline 2\nline 3" } });
    expect(label.rows).toBe(3);
    expect(within(view).getAllByTestId("json-hint").map((hint) => hint.textContent)).toEqual(["Takes a JSON array", "Takes a JSON object"]);
    fireEvent.change(within(view).getByLabelText("Mood*"), { target: { value: "calm" } });
    fireEvent.change(within(view).getByLabelText("times*"), { target: { value: "1" } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(1));
    expect(lastArguments().label).toBe("written by studio\nline 2\nline 3");
  });

  it("runs the tool on Enter in a one-line field, and on Ctrl+Enter from a field of several lines, where Enter breaks the line", async () => {
    const view = await openTool("configure");
    fireEvent.change(within(view).getByLabelText("Mood*"), { target: { value: "calm" } });
    fireEvent.change(within(view).getByLabelText("times*"), { target: { value: "1" } });
    const label = within(view).getByLabelText("label") as HTMLTextAreaElement;
    const tags = within(view).getByLabelText("tags") as HTMLTextAreaElement;
    expect([label.getAttribute("aria-multiline"), tags.getAttribute("aria-multiline"), tags.rows]).toEqual(["false", "true", 3]);
    expect(within(view).getAllByTestId("lines-hint")).toHaveLength(2);
    // Each one-line field says that Enter runs the tool: times and label.
    expect(within(view).getAllByTestId("enter-hint").map((hint) => hint.textContent)).toEqual(["Enter runs the tool", "Enter runs the tool"]);
    expect(within(view).getByText("Enter runs the tool", { selector: `label[for="${label.id}"] ~ span` })).toBeTruthy();

    fireEvent.change(label, { target: { value: "enter sends?" } });
    // Enter, Ctrl+Enter and ⌘+Enter in a one-line field; Enter in one of several lines is not run.
    const presses: Array<[HTMLTextAreaElement, object, boolean]> = [
      [label, {}, true],
      [label, { shiftKey: true }, false],
      [label, { ctrlKey: true }, true],
      [tags, {}, false],
      [tags, { ctrlKey: true }, true],
      [tags, { metaKey: true }, true],
    ];
    for (const [field, keys, runs] of presses) {
      const before = calls.length;
      const press = fireEvent.keyDown(field, { key: "Enter", ...keys });
      await act(async () => {});
      expect([calls.length - before, press]).toEqual([runs ? 1 : 0, !runs]);
      await waitFor(() => expect(screen.getByRole("button", { name: "Execute Tool" })).toBeTruthy());
    }
    expect(lastArguments().label).toBe("enter sends?");

    // A one-line field that holds a line break shows that it has several lines now.
    fireEvent.change(label, { target: { value: "two\nlines" } });
    expect([label.getAttribute("aria-multiline"), within(view).getAllByTestId("lines-hint").length]).toEqual(["true", 3]);
    // The form's own validation still comes first: an emptied required field runs nothing.
    fireEvent.change(within(view).getByLabelText("times*"), { target: { value: "" } });
    const before = calls.length;
    fireEvent.keyDown(within(view).getByLabelText("label"), { key: "Enter", ctrlKey: true });
    await act(async () => {});
    expect(calls.length).toBe(before);
  });

  it("checks its fields, which belong to no form, before Execute or Enter sends them", async () => {
    const view = await openTool("configure");
    const form = screen.getByTestId("tool-form");
    const controls = [...within(view).getByTestId("form-fields").querySelectorAll("input, select, textarea, button")];
    expect(controls.length).toBeGreaterThan(6);
    expect(controls.filter((control) => (control as HTMLInputElement).form !== null)).toEqual([]);

    // Mood and times are required: Execute says beside each why it stops the call, and the first
    // takes the focus.
    const mood = within(view).getByLabelText("Mood*") as HTMLSelectElement;
    const times = within(view).getByLabelText("times*") as HTMLInputElement;
    const reasons = () => within(view).queryAllByTestId("field-stopped").map((reason) => [reason.id === mood.getAttribute("aria-describedby") ? "mood"
      : reason.id === times.getAttribute("aria-describedby") ? "times" : "?", reason.textContent]);
    fireEvent.click(within(form).getByText("Execute Tool"));
    await act(async () => {});
    expect([calls, reasons()]).toEqual([[], [["mood", "Required: choose a value"], ["times", "Required: fill in this field"]]]);
    expect(document.activeElement).toBe(mood);
    expect([mood.getAttribute("aria-invalid"), times.getAttribute("aria-invalid")]).toEqual(["true", "true"]);

    // A field that can be sent now says nothing more; one that still cannot says why.
    fireEvent.change(mood, { target: { value: "calm" } });
    fireEvent.change(times, { target: { value: "0" } });
    await act(async () => {});
    expect(reasons()).toEqual([["times", "Must be at least 1"]]);
    fireEvent.keyDown(times, { key: "Enter" });
    await act(async () => {});
    expect([calls, reasons(), document.activeElement]).toEqual([[], [["times", "Must be at least 1"]], times]);

    // Enter in a one-line field sends the form once every field can be sent.
    fireEvent.change(times, { target: { value: "2" } });
    fireEvent.keyDown(times, { key: "Enter" });
    await waitFor(() => expect(calls).toHaveLength(1));
    fireEvent.click(await within(form).findByText("Execute Tool"));
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(lastArguments()).toEqual({ mood: "calm", times: 2 });
  });

  it("shows a long field description by its first lines with \"Show more\", and its first line as the placeholder", async () => {
    const description = `Where the count goes. ${"x".repeat(1024 * 1024)}`;
    (TOOLS as Reply[]).push({ name: "long_field", inputSchema: { type: "object", properties: { count: { type: "integer", description }, pick: { type: "string", enum: ["a"], description } } } });
    try {
      const view = await openTool("long_field");
      const fields = within(view).getByTestId("form-fields");
      const collapsed = within(fields).getAllByTestId("collapsed-text");
      expect(collapsed.map((text) => text.textContent!.length).every((length) => length < 410)).toBe(true);
      expect(collapsed[0].textContent!.startsWith("Where the count goes.")).toBe(true);
      expect((within(fields).getByLabelText("count") as HTMLInputElement).placeholder).toBe(`${firstLines(description, { lines: 1, characters: 120 }).shown} …`);
      expect((within(fields).getByLabelText("pick") as HTMLSelectElement).options[0].textContent!.length).toBeLessThan(130);
      fireEvent.click(within(fields).getAllByRole("button", { name: "Show more" })[0]);
      await waitFor(() => expect(within(fields).getByTestId("whole-text").textContent).toHaveLength(PREVIEW_CHARACTERS));
    } finally {
      TOOLS.pop();
    }
  });

  it.each([
    ["run_later", ["Run as TaskREQUIRED"], true],
    ["maybe_later", ["Run as Async Task", "Execute Tool"], true],
    ["greet", ["Execute Tool"], false],
  ])("%s offers %j", async (name, buttons, asyncLabel) => {
    const view = await openTool(name);
    const form = within(view).getByTestId("tool-form");
    expect([...form.querySelectorAll("button")].map((b) => b.textContent)).toEqual(buttons);
    expect(within(form).queryByText("Async Execution") !== null).toBe(asyncLabel);
  });
});

describe("fields that take JSON", () => {
  const EDIT_TOOL = {
    name: "edit_items",
    inputSchema: {
      type: "object",
      properties: {
        items: { type: "array", items: { type: "object", properties: { a: { type: "number" }, note: { type: "string" } }, required: ["a"] } },
        extra: { type: "object" },
      },
    },
    execution: { taskSupport: "optional" },
  };
  beforeEach(() => void (TOOLS as Reply[]).push(EDIT_TOOL));
  afterEach(() => void TOOLS.pop());

  it("refuses text that is not JSON of the field's kind, says where it goes wrong, and sends once mended", async () => {
    const view = await openTool("edit_items");
    expect(within(view).getAllByTestId("json-hint").map((hint) => hint.textContent))
      .toEqual(['Takes a JSON array: [{"a": number, "note"?: string}, …]', "Takes a JSON object"]);
    const items = within(view).getByLabelText("items") as HTMLTextAreaElement;
    fireEvent.change(items, { target: { value: '[{"a":1}' } });
    // Said once the user leaves the field, and held against the form's own validation.
    expect(within(view).queryByTestId("json-problem")).toBeNull();
    fireEvent.blur(items);
    const problem = 'Not valid JSON: expected "," or "]" at line 1, column 9, where the text ends';
    expect(within(view).getByTestId("json-problem").textContent).toBe(problem);
    expect([items.validationMessage, items.getAttribute("aria-invalid")]).toEqual([problem, "true"]);

    // Neither Execute nor Run as Task sends it.
    fireEvent.submit(screen.getByTestId("tool-form"));
    fireEvent.click(within(view).getByText("Run as Async Task"));
    fireEvent.change(within(view).getByLabelText("extra"), { target: { value: "[1]" } });
    fireEvent.blur(within(view).getByLabelText("extra"));
    expect(within(view).getAllByTestId("json-problem").map((p) => p.textContent)).toEqual([problem, "Not a JSON object: the text is an array"]);
    fireEvent.submit(screen.getByTestId("tool-form"));
    await act(async () => {});
    expect(calls).toEqual([]);

    fireEvent.change(items, { target: { value: '[{"a":1}]' } });
    fireEvent.change(within(view).getByLabelText("extra"), { target: { value: "  " } });
    expect(within(view).queryByTestId("json-problem")).toBeNull();
    expect(items.validationMessage).toBe("");
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(1));
    // A blank JSON field is not sent at all.
    expect(lastArguments()).toEqual({ items: [{ a: 1 }] });
  });
});

describe("long descriptions", () => {
  it.each([
    ["a short text is whole, its line breaks kept", "one\ntwo", { shown: "one\ntwo", cut: false }],
    ["blank lines around it are dropped", "\n\n  one\ntwo  \n", { shown: "one\ntwo", cut: false }],
    ["four lines of more are shown", "1\n2\n\n4\n5", { shown: "1\n2\n\n4", cut: true }],
    ["a long line is cut at its last word", `${"word ".repeat(100)}end`, { shown: "word ".repeat(80).trimEnd(), cut: true }],
    ["a word as long as the limit is cut inside", "x".repeat(500), { shown: "x".repeat(400), cut: true }],
  ])("%s", (_name, text, head) => {
    expect(firstLines(text, { lines: 4, characters: 400 })).toEqual(head);
  });

  const LONG = "A line of a long description. ".repeat(40000);
  const THINKING = ["First line of the tool.", "Second line.", "", "When to use:", "- one", "- two"].join("\n");
  beforeEach(() => void (TOOLS as Reply[]).unshift(
    { name: "long_description", description: LONG, inputSchema: { type: "object", properties: { note: { type: "string" } } } },
    { name: "thinking", description: THINKING, inputSchema: { type: "object" } },
  ));
  afterEach(() => void TOOLS.splice(0, 2));

  it("shows a description's first lines with \"Show more\", and its bounded preview when shown whole", async () => {
    const view = await openTool("long_description");
    const collapsed = within(view).getByTestId("collapsed-text");
    expect(collapsed.textContent!.length).toBeLessThan(410);
    expect(collapsed.textContent!.endsWith(" …")).toBe(true);
    fireEvent.click(within(view).getByRole("button", { name: "Show more" }));
    await waitFor(() => expect(within(view).getByTestId("whole-text").textContent).toHaveLength(PREVIEW_CHARACTERS));
    expect(within(view).getByTestId("text-preview-size").textContent).toMatch(/^Showing the first 262,144 of 1,200,000 characters/);
    fireEvent.click(within(view).getByRole("button", { name: "Show less" }));
    expect(within(view).queryByTestId("whole-text")).toBeNull();
    fireEvent.click(within(view).getByText("← Back to Tools"));

    fireEvent.click(await screen.findByText("thinking", { selector: "[data-testid=tool-row] *" }));
    expect(within(screen.getByTestId("tool-view")).getByTestId("collapsed-text").textContent).toBe("First line of the tool.\nSecond line.\n\nWhen to use: …");
  });

  it("a suggested tool shows two lines of its description; \"Show more\" opens the rest in the card, the name opens the tool", async () => {
    showPage();
    const cards = await screen.findAllByTestId("suggested-tool");
    expect(within(cards[1]).getByTestId("collapsed-text").textContent).toBe("First line of the tool.\nSecond line. …");
    fireEvent.click(within(cards[1]).getByRole("button", { name: "Show more" }));
    expect(within(cards[1]).getByTestId("whole-text").textContent).toBe(THINKING);
    expect(screen.queryByTestId("tool-view")).toBeNull();
    fireEvent.click(within(cards[0]).getByText("long_description"));
    expect(within(screen.getByTestId("tool-view")).getByTestId("tool-name").textContent).toBe("long_description");
  });
});

describe("large forms", () => {
  const COUNT = 600;
  const properties: Record<string, Record<string, unknown>> = Object.fromEntries(Array.from({ length: COUNT }, (_, i) => [`field_${String(i + 1).padStart(4, "0")}`, { type: "string" }]));
  properties.field_0002 = { type: "string", default: "a default\non two lines" };
  beforeEach(() => void (TOOLS as Reply[]).push({ name: "wide_form", inputSchema: { type: "object", properties } }));
  afterEach(() => void TOOLS.pop());

  it("mounts the first fields at once and the rest a step at a time, measuring only the fields that hold text", async () => {
    const measured: string[] = [];
    const scrollHeight = vi.spyOn(HTMLTextAreaElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLTextAreaElement) {
      measured.push(this.name);
      return 0;
    });
    const view = await openTool("wide_form");
    const fields = within(view).getByTestId("form-fields");
    expect(Number(fields.dataset.mounted)).toBe(FIRST_FIELDS);
    // What is typed before the rest of the form arrives is kept and sent.
    const area = (name: string) => fields.querySelector(`textarea[name=${name}]`)!;
    fireEvent.change(area("field_0001"), { target: { value: "early" } });
    await waitFor(() => expect(fields.querySelectorAll("textarea")).toHaveLength(COUNT));
    expect([...fields.querySelectorAll("textarea")].map((area) => area.name)).toEqual(Object.keys(properties));
    expect(measured).toEqual(["field_0002", "field_0001"]);
    scrollHeight.mockRestore();

    fireEvent.change(area(`field_0${COUNT}`), { target: { value: "late" } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(1));
    expect(lastArguments()).toEqual({ field_0001: "early", [`field_0${COUNT}`]: "late" });
  });
});

describe("calls and results", () => {
  it("shows the reply as JSON with its duration, and a failed call as a failure", async () => {
    const view = await openTool("greet");
    fireEvent.submit(screen.getByTestId("tool-form"));
    await within(view).findByText("Status: Success");
    expect(JSON.parse(screen.getByTestId("tool-result-json").textContent!)).toEqual({ content: [{ type: "text", text: "done" }] });
    expect(screen.getByTestId("tool-duration").textContent).toMatch(/^\d+ms$/);

    // A failure shows why beside its status: the server's own text, or the text of a call that failed.
    const refusal = `Access denied - path outside allowed directories: /${"deep/".repeat(40)}file.txt`;
    answer = () => ({ result: { content: [{ type: "text", text: refusal }], isError: true } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await within(view).findByText("Status: Failed");
    expect(screen.getByTestId("tool-failure-reason").textContent).toBe(refusal);

    answer = () => ({ error: { code: -32000, message: "boom" } });
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(JSON.parse(screen.getByTestId("tool-result-json").textContent!)).toEqual({ error: "boom" }));
    expect(within(view).getByText("Status: Failed")).toBeTruthy();
    expect(screen.getByTestId("tool-failure-reason").textContent).toBe("boom");
    // Long lines wrap inside the box.
    for (const id of ["tool-failure-reason", "tool-result-json"]) expect(screen.getByTestId(id).className).toContain("whitespace-pre-wrap");
    fireEvent.click(within(view).getByLabelText("Dismiss"));
    expect(screen.queryByTestId("tool-result")).toBeNull();
  });

  it("a call refused for an expired token keeps the view and its values, shows the refusal, and runs again once signed in", async () => {
    const stop = watchRefusedRequests();
    // The shell builds the page afresh at every reconnect: the view comes back as it was.
    const rebuilt = () => {
      cleanup();
      showPage();
      return screen.getByTestId("tool-view");
    };
    // The sign-in that saved the token the server will refuse.
    const signedIn = "✅ Authorization successful! Token saved to tools.";
    setSignInStatus(useProjectTabStore.getState().tabs[0].id, signedIn, { signedIn: true });
    let view = await openTool("configure");
    fireEvent.change(within(view).getByLabelText("Mood*"), { target: { value: "calm" } });
    fireEvent.change(within(view).getByLabelText("times*"), { target: { value: "7" } });
    const refusal = 'HTTP 401: {"error":"invalid_token","error_description":"Token expired"}, resource_metadata="http://127.0.0.1:9/.well-known/oauth-protected-resource/mcp"';
    answer = () => {
      throw refusal;
    };
    fireEvent.submit(screen.getByTestId("tool-form"));
    await within(view).findByText("Status: Failed");
    expect(screen.getByTestId("tool-failure-reason").textContent).toBe(refusal);
    // The studio closed the refused connection and told the pages: the view stays, with its values.
    const tab = () => useProjectTabStore.getState().getActiveTab()!;
    await waitFor(() => expect(tab().isConnected).toBe(false));
    act(() => void window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT)));
    expect(screen.getByTestId("tool-view")).toBe(view);
    view = rebuilt();
    expect((within(view).getByLabelText("times*") as HTMLInputElement).value).toBe("7");
    expect(within(view).getByTestId("tool-failure-reason").textContent).toBe(refusal);
    expect(within(view).getByTestId("sign-in-again").textContent).toContain("The server refused the session's token.");
    // The refused token's success is no longer said; a later word of the sign-in is.
    expect(within(view).queryByTestId("sign-in-again-status")).toBeNull();
    act(() => setSignInStatus(tab().id, STARTED_IN_BROWSER));
    expect(within(view).getByTestId("sign-in-again-status").textContent).toBe(STARTED_IN_BROWSER);

    // Signed in again and connected: the same Execute runs with the same values.
    answer = () => ({ result: { content: [{ type: "text", text: "done" }] } });
    await act(async () => {
      await api.connectToHttpServer("tools", "http://127.0.0.1:1/mcp", undefined, PROJECT);
      useProjectTabStore.getState().updateTabConnection(tab().id, { isConnected: true, connectionError: null });
    });
    view = rebuilt();
    expect(within(view).queryByTestId("sign-in-again")).toBeNull();
    fireEvent.submit(screen.getByTestId("tool-form"));
    await within(view).findByText("Status: Success");
    expect(calls.map((call) => call.arguments)).toEqual([{ mood: "calm", times: 7 }, { mood: "calm", times: 7 }]);
    stop();
  });

  // The refusal reaches the page by two ways, the call's answer and the rebuild after the studio
  // closed the connection, whose order the page does not choose.
  it.each([
    ["answered and built afresh in one render", true],
    ["built afresh before the answer", false],
  ])("a call's answer reaches its view when the page is %s", async (_, answerFirst) => {
    render(<ThemeProvider><RebuiltAtSwitch /></ThemeProvider>);
    fireEvent.click(await screen.findByText("configure", { selector: "[data-testid=tool-row] *" }));
    const form = () => within(screen.getByTestId("tool-view"));
    fireEvent.change(form().getByLabelText("Mood*"), { target: { value: "calm" } });
    fireEvent.change(form().getByLabelText("times*"), { target: { value: "7" } });
    const refusal = 'HTTP 401: {"error":"invalid_token","error_description":"Token expired"}';
    let refuse!: () => void;
    answer = () => new Promise((_, reject) => (refuse = () => reject(refusal)));
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(1));
    const rebuild = () => void window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT));
    if (answerFirst) {
      await act(async () => {
        refuse();
        // The failure has reached the view's handler; its render is still to come.
        await new Promise((resolve) => setTimeout(resolve, 0));
        rebuild();
      });
    } else {
      act(rebuild);
      expect(form().getByText("Executing...")).toBeTruthy();
      await act(async () => refuse());
    }
    expect((await form().findByTestId("tool-failure-reason")).textContent).toBe(refusal);
    expect((form().getByLabelText("times*") as HTMLInputElement).value).toBe("7");
    expect(form().getByText("Execute Tool")).toBeTruthy();
  });

  it("Back, or a switch to another tab, leaves the tool's view, also when the page is built afresh", async () => {
    const view = await openTool("configure");
    fireEvent.click(within(view).getByText("← Back to Tools"));
    cleanup();
    showPage();
    await screen.findByText("configure", { selector: "[data-testid=tool-row] *" });
    expect(screen.queryByTestId("tool-view")).toBeNull();

    fireEvent.click(screen.getByText("configure", { selector: "[data-testid=tool-row] *" }));
    act(() => {
      const other = useProjectTabStore.getState().addTab({ ...record, name: "other", path: "/p/other" });
      useProjectTabStore.getState().setActiveTab(other);
    });
    await waitFor(() => expect(screen.queryByTestId("tool-view")).toBeNull());
    cleanup();
    showPage();
    expect(screen.queryByTestId("tool-view")).toBeNull();
  });

  it("keeps a returned token on the tab of the project that returned it, never studio-wide, never logged", async () => {
    const logged = vi.spyOn(console, "log");
    answer = () => ({ result: { content: [{ type: "text", text: JSON.stringify({ access_token: "tool-secret-1" }) }] } });
    await openTool("greet");
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(useProjectTabStore.getState().getActiveTab()?.auth.jwtToken).toBe("tool-secret-1"));
    expect(useStudioStore.getState().jwtToken).toBeNull();
    expect(browserStorageText()).not.toContain("tool-secret-1");
    expect(logged.mock.calls.some((c) => c.join(" ").includes("Token received from tool"))).toBe(true);
    expect(logged.mock.calls.some((c) => c.join(" ").includes("tool-secret-1"))).toBe(false);

    // The next call carries it.
    fireEvent.submit(screen.getByTestId("tool-form"));
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(lastArguments()._meta).toEqual({ jwtToken: "tool-secret-1", token: "tool-secret-1" });
  });

  it.each([
    [{ token: "a" }, "a"], [{ access_token: "b" }, "b"], [{ jwt: "c" }, "c"], [{ data: { token: "d" } }, "d"],
    [{ token: "" }, undefined], [{ other: 1 }, undefined], ["not json", undefined],
  ])("a reply text %j returns the token %s", (value, token) => {
    const text = typeof value === "string" ? value : JSON.stringify(value);
    expect(returnedToken({ content: [{ type: "text", text }] })).toBe(token);
  });
});

describe("widget preview", () => {
  it.each([
    ["an example before any call", { examples: { response: { a: 1 } } }, undefined, { a: 1 }],
    ["a meta example before any call", { _meta: { "tool/examples": { response: { b: 2 } } } }, undefined, { b: 2 }],
    ["structured content", {}, { structuredContent: { s: 1 }, content: [{ type: "text", text: "{}" }] }, { s: 1 }],
    ["an enveloped text", {}, { content: [{ type: "text", text: '{"success":true,"data":{"inner":1}}' }] }, { inner: 1 }],
    ["the first text content", {}, { content: [{ type: "image" }, { type: "text", text: "[1]" }] }, [1]],
    ["plain text", {}, { content: [{ type: "text", text: "hello" }] }, { message: "hello" }],
    ["a failed call", {}, { error: "Tool execution failed" }, { error: "Tool execution failed" }],
  ])("shows %s", (_name, tool, result, data) => {
    expect(previewData(tool, result)).toEqual(data);
  });

  it.each([["50", 100], ["9000", 4096], ["abc", 100], ["640", 640]])("a custom width of %s becomes %i", (input, width) => {
    expect(customWidth(input)).toBe(width);
  });

  it.each([[3, "unchanged"], [95, "unchanged"], [5, 5], [90, 90], [40, 40]])("the divider dragged to %i percent leaves the pane at %s", (percent, width) => {
    expect(leftPanePercent(100 + percent * 10, 100, 1000)).toBe(width === "unchanged" ? undefined : width);
  });

  it("previews at device widths after a call and shows no widget for plain tools", async () => {
    const view = await openTool("greet");
    expect(within(view).getByText("Execute tool to see widget")).toBeTruthy();
    fireEvent.submit(screen.getByTestId("tool-form"));
    const preview = await screen.findByTestId("widget-preview");
    expect(preview.style.width).toBe("100%");
    fireEvent.click(within(view).getByTitle("Mobile"));
    expect(screen.getByTestId("widget-preview").style.width).toBe("320px");
    fireEvent.click(within(view).getByTitle("Tablet"));
    expect(screen.getByTestId("widget-preview").style.width).toBe("768px");
    fireEvent.click(within(view).getByText("← Back to Tools"));

    fireEvent.click(await screen.findByText("maybe_later", { selector: "[data-testid=tool-row] *" }));
    const plain = screen.getByTestId("tool-view");
    expect(within(plain).getByText("No Widget Available")).toBeTruthy();
    expect(within(plain).queryByTitle("Mobile")).toBeNull();
    // The form and its result take the whole width.
    expect([within(plain).queryByTestId("tool-right-pane"), within(plain).getByTestId("tool-left-pane").style.width]).toEqual([null, ""]);
  });
});
