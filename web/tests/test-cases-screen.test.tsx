import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestCasesPage } from "@/components/test-cases";
import { toggleNegativeMark } from "@/components/test-cases/negative-mark";
import { useStudioStore } from "@/lib/stores";
import { useTestCaseStore, type TestRun } from "@/lib/test-cases";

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
