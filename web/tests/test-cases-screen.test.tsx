import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestCasesPage } from "@/components/test-cases";
import { toggleNegativeMark } from "@/components/test-cases/negative-mark";
import { ThemeProvider } from "@/components/theme";
import { api } from "@/lib/api";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { useTestCaseStore, type TestRun } from "@/lib/test-cases";
import { installShell } from "./support/fake-shell";

// The test-cases screen: the sign-in gate, the editor's title mark, the results figures and the
// approval notice before "Run All".

const signedIn = () =>
  useStudioStore.setState({ tinselGateToken: "token", tinselGateUser: { id: "u", email: "u@example.test" } as never, gatewayUrl: "" });

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  useTestCaseStore.setState({ testCases: [], runHistory: [], selectedTestCaseId: null, storageKey: null, currentProjectId: null, showResultsView: false });
  useStudioStore.setState({ tinselGateToken: null, tinselGateUser: null });
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

const run = (testCaseId: string, status: TestRun["status"], duration: number): TestRun => ({
  testCaseId, status, duration, model: "vendor/some-model", messages: [], toolCallsMatched: status === "passed", timestamp: "2026-01-01T10:05:00Z",
});

describe("test-cases screen", () => {
  it("without a cloud sign-in shows the gate and nothing of the store", () => {
    localStorage.setItem("marrowdesk_test_cases_default", JSON.stringify([{ id: "a", title: "Secret case", status: "idle", expectedToolCalls: [] }]));
    render(<TestCasesPage />);
    expect(screen.getByText(/Sign in to automate testing for your MCP tools/)).toBeTruthy();
    expect(screen.queryByText("Secret case")).toBeNull();
    expect(screen.queryByText("Run All")).toBeNull();
  });

  it.each([
    ["Vague ask NEG", "Vague ask"], ["Vague ask", "Vague ask NEG"], ["A NEG b", "A b"], ["NEG", ""],
  ])("the NEG mark of %j gives %j", (title, next) => expect(toggleNegativeMark(title)).toBe(next));

  it("adds a case, says before Run All that tools run without approval, and sums up the runs", () => {
    signedIn();
    render(<TestCasesPage />);
    expect(screen.getByText("No test cases yet. Generate with AI or create manually.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Run All" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("Runs call the tools without asking for approval.")).toBeTruthy();

    fireEvent.click(screen.getByText("Add Test Case"));
    expect(screen.getByRole("heading", { name: "New Test Case" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "NEG" }));
    expect(screen.getByRole("heading", { name: "New Test Case NEG" })).toBeTruthy();
    expect(screen.getByText("Click Run to execute this test")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Run All" }) as HTMLButtonElement).disabled).toBe(false);

    const id = useTestCaseStore.getState().testCases[0].id;
    act(() => {
      const store = useTestCaseStore.getState();
      store.recordTestRun(run("gone", "passed", 999));
      store.recordTestRun(run(id, "failed", 1250));
      store.recordTestRun(run(id, "passed", 40));
    });
    fireEvent.click(screen.getByText("Results & Runs"));
    const results = screen.getByRole("region", { name: "Results & Runs" });
    expect(within(results).getByText("67%")).toBeTruthy();
    expect(within(results).getByText("Unknown test")).toBeTruthy();
    expect(within(results).getByText("999ms")).toBeTruthy();
    expect(within(results).getByText("1.3s")).toBeTruthy();
    expect(within(results).getAllByText("some-model")).toHaveLength(3);
  });
});

describe("widgets in a run's formatted view", () => {
  const PROJECT = "/p/cards";
  const WIDGET_HTML = "<!DOCTYPE html><html><head></head><body><p id=card></p></body></html>";
  let blobs: Blob[];

  beforeEach(async () => {
    blobs = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), `blob:widget/${blobs.length}`));
    URL.revokeObjectURL = vi.fn();
    installShell({
      mcp_connect_http: () => ({ connectionId: "http_cards", transport: "streamable" }),
      mcp_http_send: ({ method }) => (method === "resources/read"
        ? { result: { contents: [{ uri: "ui://widget/card.html", text: WIDGET_HTML }] } }
        : { result: {} }),
      mcp_http_disconnect: () => null,
    });
    await api.connectToHttpServer("cards", "http://127.0.0.1:1/mcp", undefined, PROJECT);
    useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  });
  afterEach(async () => {
    cleanup();
    await api.disconnectAll();
    delete window.__MARROWDESK__;
  });

  it("shows a call's widget in an opaque-origin frame with its result, its arguments without one, and none for a tool without a template", async () => {
    signedIn();
    const template = { _meta: { ui: { resourceUri: "ui://widget/card.html" } }, projectPath: PROJECT };
    useStudioStore.setState({ tools: [{ name: "show_card", ...template }, { name: "draft_card", ...template }, { name: "plain", projectPath: PROJECT }] });
    localStorage.setItem("marrowdesk_test_cases_default", JSON.stringify([{
        id: "tc_1", title: "Cards", scenario: "", userPrompt: "Show a card", expectedOutput: "", status: "passed", lastRunDuration: 40,
        expectedToolCalls: [{ id: "ta_1", toolName: "show_card", arguments: [] }],
        lastRunMessages: [
          { role: "user", content: "Show a card" },
          {
            role: "assistant", content: "Here is **the card**.", toolCalls: [
              { id: "c1", name: "show_card", arguments: { title: "ignored" }, result: { success: true, data: { title: "<b>From result</b>" } } },
              { id: "c2", name: "draft_card", arguments: { title: "From arguments" } },
              { id: "c3", name: "plain", arguments: {}, result: { content: "plain text" } },
            ],
          },
          { role: "tool", content: "{}", toolCallId: "c1", toolName: "show_card" },
        ],
      }]));
    render(<ThemeProvider><TestCasesPage /></ThemeProvider>);
    fireEvent.click(screen.getByText("Cards"));
    const result = screen.getByRole("region", { name: "Test case" });
    await waitFor(() => expect(within(result).getAllByTestId("widget-frame")).toHaveLength(2));
    for (const frame of within(result).getAllByTestId("widget-frame")) {
      expect(frame.getAttribute("src")).toMatch(/^blob:widget\//);
      expect(frame.getAttribute("sandbox")).not.toContain("allow-same-origin");
    }
    const documents = await Promise.all(blobs.map((b) => b.text()));
    expect(documents.some((d) => d.includes("From result") && !d.includes("<b>From result"))).toBe(true);
    expect(documents.some((d) => d.includes("From arguments"))).toBe(true);
    expect(documents.some((d) => d.includes("ignored"))).toBe(false);
    expect(within(result).getByText("the card").tagName).toBe("STRONG");
  });

  it("shows a failed call of a run with its reason beside \"Status: Failed\", wrapped, and the raw log wrapped too", async () => {
    signedIn();
    const refusal = `Access denied - path outside allowed directories: /${"deep/".repeat(40)}file.txt`;
    localStorage.setItem("marrowdesk_test_cases_default", JSON.stringify([{
      id: "tc_2", title: "Reads", scenario: "", userPrompt: "Read it", expectedOutput: "", status: "failed", lastRunDuration: 40, expectedToolCalls: [],
      lastRunMessages: [
        { role: "user", content: "Read it" },
        { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "read_file", arguments: {}, result: { content: refusal }, isError: true }, { id: "c2", name: "list", arguments: {} }] },
        { role: "tool", content: refusal, toolCallId: "c1", toolName: "read_file" },
      ],
    }]));
    render(<ThemeProvider><TestCasesPage /></ThemeProvider>);
    fireEvent.click(screen.getByText("Reads"));
    const result = screen.getByRole("region", { name: "Test case" });
    const failed = within(result).getByTestId("failed-call");
    expect(within(result).getAllByTestId("failed-call")).toHaveLength(1);
    expect(within(failed).getByText("Status: Failed")).toBeTruthy();
    const reason = within(failed).getByTestId("tool-failure-reason");
    expect([reason.textContent, reason.className.includes("whitespace-pre-wrap")]).toEqual([refusal, true]);
    fireEvent.click(within(result).getByRole("button", { name: "Raw" }));
    expect(within(result).getByText(/Access denied/).className).toContain("whitespace-pre-wrap");
  });
});
