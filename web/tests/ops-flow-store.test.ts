import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  COLUMN_LEFT, COLUMN_WIDTH, layoutTrace, OpsTracker, ROW_HEIGHT, ROW_TOP, TraceReplay, useOpsFlowStore,
} from "@/lib/ops-flow";

const store = () => useOpsFlowStore.getState();
const session = () => store().currentSession!;
const types = () => session().nodes.map((n) => n.type);

beforeEach(() => store().clearSession());

describe("operation trace store", () => {
  it("starts a trace and a turn named after the first node", () => {
    const promptId = store().addNode("user_prompt", { status: "success", label: "User", content: "" });
    expect(session().turns.map((t) => t.promptPreview)).toEqual(["New conversation"]);
    store().endTurn();
    store().addNode("tool_call", { status: "running", label: "x" });
    expect(session().turns.map((t) => t.promptPreview)).toEqual(["New conversation", "Continuation"]);
    expect(session().nodes[0].id).toBe(promptId);
    expect(session().id).toMatch(/^ops_\d+_/);
  });

  it("keeps one edge per pair and gives it the source's turn", () => {
    const a = store().addNode("user_prompt", { status: "success", label: "User", content: "hi" });
    const b = store().addNode("llm_call", { status: "running", label: "m" });
    store().addEdge(a, b);
    store().addEdge(a, b, "again");
    expect(session().edges).toEqual([{ id: `edge_${a}_${b}`, source: a, target: b, animated: false, turnId: session().turns[0].id }]);
  });

  it("ends a turn with its node count and whether any node failed", () => {
    store().startTurn("a prompt that is longer than forty characters in all");
    store().addNode("tool_result", { status: "error", label: "Error" });
    store().addNode("llm_response", { status: "success", label: "Response" });
    store().endTurn();
    const [turn] = session().turns;
    expect(turn).toMatchObject({ promptPreview: "a prompt that is longer than forty chara...", nodeCount: 2, hasError: true });
    expect(turn.endTime).toBeGreaterThanOrEqual(turn.startTime);
    expect(store().currentTurnId).toBeNull();
  });

  it("sums the selected turn or all turns", () => {
    expect(store().getSummary().llmCalls).toBe(0);
    const first = store().startTurn("one");
    store().addNode("llm_call", { status: "success", label: "m", inputTokens: 10, outputTokens: 5, totalTokens: 15 });
    store().addNode("tool_call", { status: "success", label: "t" });
    store().addNode("tool_result", { status: "error", label: "Error" });
    store().addNode("widget_render", { status: "success", label: "w" });
    store().addNode("llm_response", { status: "success", label: "Response", tokenCount: 3 });
    store().endTurn();
    store().startTurn("two");
    const llm = store().addNode("llm_call", { status: "success", label: "m", inputTokens: 1, outputTokens: 1, totalTokens: 2 });
    store().updateNode(llm, { duration: 40 });
    expect(store().getSummary()).toEqual({
      totalTokens: 17, inputTokens: 11, outputTokens: 6, estimatedCost: 0, totalDuration: 40,
      toolCalls: 1, llmCalls: 3, widgetRenders: 1, errors: 1,
    });
    store().setSelectedTurn(first);
    expect(store().getSummary()).toMatchObject({ llmCalls: 2, totalTokens: 15, totalDuration: 0 });
  });
});

describe("operation tracker", () => {
  it("links the steps of a turn in order and times the calls", () => {
    vi.useFakeTimers();
    try {
      const tracker = new OpsTracker();
      tracker.startTurn("weather?", true);
      tracker.startLLMCall("lab", "lab/model");
      vi.advanceTimersByTime(120);
      tracker.completeLLMCall(30, 12);
      tracker.startToolCall("c1", "forecast", { city: "Oslo" });
      vi.advanceTimersByTime(80);
      const resultId = tracker.completeToolCall("c1", "forecast", { temp: 3 }, "Error processing result");
      tracker.trackWidget("ui://forecast", "forecast", { temp: 3 });
      tracker.trackResponse("Cold.", 2);

      const nodes = session().nodes;
      expect(types()).toEqual(["user_prompt", "llm_call", "tool_call", "tool_result", "widget_render", "llm_response"]);
      expect(session().edges.map((e) => [e.source, e.target])).toEqual(nodes.slice(1).map((n, i) => [nodes[i].id, n.id]));
      expect(nodes[0].data).toMatchObject({ label: "User", content: "weather?", hasImage: true });
      expect(nodes[1]).toMatchObject({ duration: 120, data: { status: "success", label: "lab / lab/model", totalTokens: 42 } });
      expect(nodes[2]).toMatchObject({ duration: 80, data: { status: "error", toolArgs: { city: "Oslo" } } });
      expect(nodes[3]).toMatchObject({ id: resultId, data: { status: "error", label: "Error", error: "Error processing result", resultSize: 10 } });
      expect(nodes[4].data).toMatchObject({ componentName: "forecast", widgetUri: "ui://forecast", dataSize: 10 });
      expect(session().turns[0]).toMatchObject({ nodeCount: 6, hasError: true });
      expect(store().currentTurnId).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("never marks a completed model call failed, and a result without a started call stands alone", () => {
    const tracker = new OpsTracker();
    tracker.startTurn("hi", false);
    tracker.startLLMCall("lab", "lab/model");
    tracker.completeLLMCall(1, 1);
    tracker.errorLLMCall();
    expect(session().nodes[1].data.status).toBe("success");
    tracker.completeToolCall("never-started", "echo", "text");
    expect(types()).toEqual(["user_prompt", "llm_call", "tool_result"]);
    expect(session().edges).toHaveLength(2);
  });
});

describe("trace layout", () => {
  it("puts each shown turn on its own row in time order", () => {
    const tracker = new OpsTracker();
    tracker.startTurn("one", false);
    tracker.trackResponse("a", 1);
    tracker.startTurn("two", false);
    tracker.trackResponse("b", 1);
    const [firstTurn, secondTurn] = session().turns;
    const all = layoutTrace(session(), null);
    expect(all.nodes.map((p) => [p.x, p.y])).toEqual([
      [COLUMN_LEFT, ROW_TOP], [COLUMN_LEFT + COLUMN_WIDTH, ROW_TOP],
      [COLUMN_LEFT, ROW_TOP + ROW_HEIGHT], [COLUMN_LEFT + COLUMN_WIDTH, ROW_TOP + ROW_HEIGHT],
    ]);
    expect(all.edges).toHaveLength(2);
    const second = layoutTrace(session(), secondTurn.id);
    expect(second.nodes.map((p) => [p.node.turnId, p.y])).toEqual([[secondTurn.id, ROW_TOP], [secondTurn.id, ROW_TOP]]);
    expect(second.edges.every((e) => e.turnId === secondTurn.id)).toBe(true);
    expect(firstTurn.id).not.toBe(secondTurn.id);
  });
});

describe("trace replay", () => {
  afterEach(() => vi.useRealTimers());

  it("reveals six nodes at 4x in 1.5 s and stops", () => {
    vi.useFakeTimers();
    const replay = new TraceReplay();
    replay.setSpeed("4x");
    replay.play(6);
    expect(replay.snapshot()).toMatchObject({ active: true, playing: true, shown: 0 });
    vi.advanceTimersByTime(1249);
    expect(replay.snapshot().shown).toBe(4);
    vi.advanceTimersByTime(251);
    expect(replay.snapshot()).toMatchObject({ shown: 6, playing: false, active: true });
    vi.advanceTimersByTime(5000);
    expect(replay.snapshot().shown).toBe(6);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("pauses, resumes where it stood, and resets to show everything", () => {
    vi.useFakeTimers();
    const replay = new TraceReplay();
    replay.play(3);
    vi.advanceTimersByTime(1000);
    replay.pause();
    vi.advanceTimersByTime(5000);
    expect(replay.snapshot()).toMatchObject({ shown: 1, playing: false });
    replay.play(3);
    vi.advanceTimersByTime(1000);
    expect(replay.snapshot().shown).toBe(2);
    replay.reset();
    expect(replay.snapshot()).toMatchObject({ active: false, playing: false });
    expect(vi.getTimerCount()).toBe(0);
  });
});
