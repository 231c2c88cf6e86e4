import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { OpsFlowPanel } from "@/components/ops-flow";
import { OpsTracker, useOpsFlowStore } from "@/lib/ops-flow";

// The graph panel over a real trace, drawn by the flow canvas in jsdom.

beforeAll(() => {
  // jsdom lacks the layout observers the canvas uses.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
  globalThis.DOMMatrixReadOnly ??= class {
    m22 = 1;
    constructor(_transform?: string) {}
  } as unknown as typeof DOMMatrixReadOnly;
});

beforeEach(() => useOpsFlowStore.getState().clearSession());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// prompt, LLM call, tool call, failed result, LLM call, response: one turn of six nodes.
function traceToolTurn(tracker = new OpsTracker(), prompt = "what is the weather in Oslo today?") {
  tracker.startTurn(prompt, false);
  tracker.startLLMCall("lab", "lab/model");
  tracker.completeLLMCall(1200, 300);
  tracker.startToolCall("c1", "forecast", { city: "Oslo" });
  tracker.completeToolCall("c1", "forecast", { error: "no data" }, "Error processing result");
  tracker.startLLMCall("lab", "lab/model");
  tracker.completeLLMCall(10, 5);
  tracker.trackResponse("No forecast for Oslo.", 5);
  return tracker;
}

const cards = () => screen.queryAllByTestId("ops-node");

describe("operation flow panel", () => {
  it("says there is nothing yet without a trace", () => {
    render(<OpsFlowPanel />);
    expect(screen.getByText("No operations yet")).toBeTruthy();
    expect(screen.getByText("Start a conversation to see the workflow")).toBeTruthy();
  });

  it("draws the nodes with their cards and the compact summary", () => {
    traceToolTurn();
    render(<OpsFlowPanel />);
    expect(cards().map((c) => c.dataset.nodeType)).toEqual(["user_prompt", "llm_call", "tool_call", "tool_result", "llm_call", "llm_response"]);
    expect(cards()[0].textContent).toContain("what is the weather in Oslo today?");
    expect(cards()[1].textContent).toContain("1.5k tokens");
    expect(cards()[2].textContent).toContain("1 arg");
    expect(cards()[3].textContent).toMatch(/Error.*19 B/);
    expect(screen.getByLabelText("Summary").textContent).toMatch(/^1.5k tokens·\d+ms1 err$/);
  });

  it("opens a node's details on click and shows a failed result's data closed", () => {
    traceToolTurn();
    render(<OpsFlowPanel />);
    fireEvent.click(cards()[3]);
    const details = screen.getByLabelText("Node details");
    expect(within(details).getByText("Error processing result")).toBeTruthy();
    const section = within(details).getByText("Result Data").closest("details")!;
    expect(section.open).toBe(false);
    expect(section.textContent).toContain('"error": "no data"');
    fireEvent.click(within(details).getByLabelText("Close details"));
    expect(screen.queryByLabelText("Node details")).toBeNull();
  });

  it("shows one turn when it is selected", () => {
    const tracker = traceToolTurn();
    tracker.startTurn("second", false);
    tracker.trackResponse("ok", 1);
    render(<OpsFlowPanel />);
    expect(cards()).toHaveLength(8);
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    expect(cards().map((c) => c.dataset.nodeType)).toEqual(["user_prompt", "llm_response"]);
    expect(screen.getByRole("button", { name: "1 !" }).title).toBe("what is the weather in Oslo today?");
  });

  it("replays six nodes at 4x in 1.5 s", () => {
    vi.useFakeTimers();
    traceToolTurn();
    render(<OpsFlowPanel />);
    fireEvent.change(screen.getByLabelText("Replay speed"), { target: { value: "4x" } });
    fireEvent.click(screen.getByLabelText("Play"));
    expect(cards()).toHaveLength(0);
    act(() => vi.advanceTimersByTime(750));
    expect(cards()).toHaveLength(3);
    expect(screen.getByLabelText("Replay progress").textContent).toBe("3/6");
    act(() => vi.advanceTimersByTime(750));
    expect(cards()).toHaveLength(6);
    expect(screen.getByLabelText("Play")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Reset"));
    expect(screen.getByLabelText("Replay progress").textContent).toBe("6/6");
  });

  it("expands into the full dialog with the counts and the full summary", () => {
    traceToolTurn();
    render(<OpsFlowPanel />);
    fireEvent.click(screen.getByRole("button", { name: "Expand" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Operations")).toBeTruthy();
    expect(within(dialog).getByText("6 steps across 1 turns")).toBeTruthy();
    const summary = within(dialog).getByLabelText("Summary").textContent;
    expect(summary).toContain("Tokens1.5k (1.2k in / 305 out)");
    expect(summary).toContain("LLM3");
    expect(summary).toContain("Errors1");
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
