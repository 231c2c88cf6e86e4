import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { TasksPage } from "@/components/inspector/tasks";
import { looksLikeJson, pollIntervalOf, relativeTime, resultText } from "@/components/inspector/tasks/task-rules";
import { useTaskStore, type TaskRecord } from "@/lib/tasks";
import { connectServers, withServerPages } from "./support/mcp-servers";
import { setTabs } from "./support/project-tabs";

const A = "/work/alpha";
const NOW = Date.parse("2026-06-01T12:00:00.000Z");

describe("task rules", () => {
  it.each([
    [5000, 5000],
    [2000, 2000],
    [undefined, 2000],
    [Number.NaN, 2000],
    [100, 500],
    [0, 500],
    [-5, 500],
  ])("a suggested interval of %s polls every %s ms", (pollInterval, ms) => {
    expect(pollIntervalOf({ pollInterval })).toBe(ms);
  });

  it.each([
    [undefined, "—"],
    ["2026-06-01T11:59:30.000Z", "30s ago"],
    ["2026-06-01T11:58:30.000Z", "1m ago"],
    ["2026-06-01T09:30:00.000Z", "2h ago"],
    ["2026-05-31T06:00:00.000Z", new Date("2026-05-31T06:00:00.000Z").toLocaleDateString()],
  ])("%s reads %s", (timestamp, text) => {
    expect(relativeTime(timestamp, NOW)).toBe(text);
  });

  it.each([
    [{ content: [{ type: "text", text: "Counted to 3" }] }, "Counted to 3", false],
    [{ content: [{ type: "text", text: '{"count":3}' }] }, '{"count":3}', true],
    ["plain words", "plain words", false],
    [{ count: 3 }, '{\n  "count": 3\n}', true],
  ])("the result %j shows %j (as code: %s)", (result, text, code) => {
    expect(resultText(result)).toBe(text);
    expect(looksLikeJson(resultText(result))).toBe(code);
  });
});

const task = (taskId: string, fields: Partial<TaskRecord> = {}): TaskRecord => ({
  taskId, toolName: "count_slowly", toolArguments: { count: 3 }, status: "working", createdAt: new Date(NOW).toISOString(),
  projectPath: A, projectName: "alpha", ...fields,
});

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const rowNames = () => screen.getAllByTestId("task-row").map((r) => r.textContent);

// A task server whose tasks report the statuses in `script`, one per poll, the last one repeating.
function taskServer(script: Record<string, string[]>) {
  const polls: Record<string, number> = {};
  return {
    polls,
    handlers: {
      "tasks/get": ({ taskId }: Record<string, unknown>) => {
        const id = taskId as string;
        polls[id] = (polls[id] ?? 0) + 1;
        const statuses = script[id];
        return { taskId: id, status: statuses[Math.min(polls[id], statuses.length) - 1], statusMessage: `poll ${polls[id]}`, pollInterval: 1000 };
      },
      "tasks/result": ({ taskId }: Record<string, unknown>) => ({ content: [{ type: "text", text: `Result of ${taskId as string}` }] }),
      "tasks/cancel": ({ taskId }: Record<string, unknown>) => ({ taskId, status: "cancelled", statusMessage: "Cancelled by request" }),
    },
  };
}

describe("the tasks page", () => {
  withServerPages(() => {
    vi.setSystemTime(NOW);
    useTaskStore.setState({ tasksByProject: {} });
  });

  it("polls every 5 s or 2 s, fixes the interval when the timer starts, and stops at the end", async () => {
    const server = taskServer({ slow: ["working", "working", "completed"], quick: ["working", "failed"] });
    const { sent } = await connectServers({ [A]: server.handlers });
    setTabs([{ path: A }]);
    useTaskStore.getState().addTask(task("slow", { pollInterval: 5000 }));
    useTaskStore.getState().addTask(task("quick"));
    render(<TasksPage />);
    await advance(1999);
    expect(server.polls).toEqual({});
    await advance(1);
    expect(server.polls).toEqual({ quick: 1 });
    await advance(2000);
    expect(server.polls).toEqual({ quick: 2 });
    expect(useTaskStore.getState().getTask("quick", A)!.status).toBe("failed");
    await advance(1000);
    expect(server.polls).toEqual({ slow: 1, quick: 2 });
    await advance(10_000);
    expect(server.polls).toEqual({ slow: 3, quick: 2 });
    await advance(20_000);
    expect(server.polls).toEqual({ slow: 3, quick: 2 });
    expect(sent.filter((s) => s.method === "tasks/result").map((s) => s.params.taskId)).toEqual(["slow"]);
    expect(useTaskStore.getState().getTask("slow", A)!.result).toEqual({ content: [{ type: "text", text: "Result of slow" }] });
  });

  it("shows a completed task's result, cancels a running one and removes the selected one for the next", async () => {
    const server = taskServer({ held: ["working"] });
    await connectServers({ [A]: server.handlers });
    setTabs([{ path: A }]);
    useTaskStore.getState().addTask(task("done", { status: "completed", createdAt: new Date(NOW - 90_000).toISOString(), result: { content: [{ type: "text", text: "Counted to **3**" }] } }));
    useTaskStore.getState().addTask(task("held", { createdAt: new Date(NOW - 30_000).toISOString() }));
    render(<TasksPage />);
    await advance();
    expect(screen.getByText("2 tasks")).toBeTruthy();
    expect(screen.getByText("1 running")).toBeTruthy();
    const detail = () => screen.getByTestId("task-detail");
    expect(within(detail()).getByText("ID: held")).toBeTruthy();

    fireEvent.click(within(detail()).getByRole("button", { name: "Cancel" }));
    await advance();
    expect(useTaskStore.getState().getTask("held", A)!.status).toBe("cancelled");
    expect(within(detail()).getByText("Cancelled by request")).toBeTruthy();
    expect(within(detail()).queryByRole("button", { name: "Cancel" })).toBeNull();

    fireEvent.click(within(detail()).getByRole("button", { name: "Remove task" }));
    expect(within(detail()).getByText("ID: done")).toBeTruthy();
    expect(within(detail()).getByText("1m ago")).toBeTruthy();
    const result = screen.getByTestId("task-result");
    expect(result.querySelector("pre")).toBeNull();
    expect(result.textContent).toContain("Counted to");
    expect(useTaskStore.getState().getAllTasks().map((t) => t.taskId)).toEqual(["done"]);
  });

  it("filters by status and text; with no match the list and the detail say so", async () => {
    await connectServers({ [A]: taskServer({}).handlers });
    setTabs([{ path: A }]);
    useTaskStore.getState().addTask(task("t-1", { status: "completed", toolName: "export_report" }));
    useTaskStore.getState().addTask(task("t-2", { status: "cancelled", statusMessage: "Stopped by user" }));
    render(<TasksPage />);
    await advance();
    expect(screen.getByRole("button", { name: "Completed (1)" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Failed (0)" }));
    expect(screen.getByText("No matches")).toBeTruthy();
    expect(screen.getByText("No Tasks Yet")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "All (2)" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Search..." }), { target: { value: "STOPPED" } });
    expect(rowNames()).toHaveLength(1);
    expect(rowNames()[0]).toContain("Stopped by user");
  });

  it("a task that completes shows its result without its last progress note, and its times advance", async () => {
    const messages = ["Gathering sources...", "Generating report...", "Generating report..."];
    let polls = 0;
    await connectServers({ [A]: {
      "tasks/get": ({ taskId }) => {
        polls += 1;
        return { taskId, status: polls < 3 ? "working" : "completed", statusMessage: messages[polls - 1], lastUpdatedAt: new Date(NOW + polls * 2000).toISOString() };
      },
      "tasks/result": () => ({ content: [{ type: "text", text: "The report" }] }),
    } });
    setTabs([{ path: A }]);
    useTaskStore.getState().addTask(task("research", { toolName: "simulate_research" }));
    render(<TasksPage />);
    const detail = () => screen.getByTestId("task-detail");
    const row = () => screen.getByTestId("task-row");
    await advance(4000);
    expect(within(detail()).getByText("Generating report...")).toBeTruthy();
    expect(row().textContent).toContain("Generating report...");
    await advance(2000);
    expect(useTaskStore.getState().getTask("research", A)!.status).toBe("completed");
    expect(within(detail()).getByTestId("task-result").textContent).toContain("The report");
    expect(within(detail()).queryByText("Generating report...")).toBeNull();
    expect(row().textContent).not.toContain("Generating report...");
    expect(row().textContent).toContain("0s ago");

    // Shown times are told again as the seconds pass, in the list and in the timeline.
    await advance(5000);
    expect(row().textContent).toContain("5s ago");
    expect(within(detail()).getByText("11s ago")).toBeTruthy();
    await advance(60_000);
    expect(row().textContent).toContain("1m ago");
  });

  it("a failed poll leaves the task as it was and tries again at the next tick", async () => {
    let down = true;
    await connectServers({ [A]: { "tasks/get": ({ taskId }) => {
      if (down) throw "Server busy";
      return { taskId, status: "completed" };
    }, "tasks/result": () => ({ content: [{ text: "ok" }] }) } });
    setTabs([{ path: A }]);
    useTaskStore.getState().addTask(task("t"));
    render(<TasksPage />);
    await advance(2000);
    expect(useTaskStore.getState().getTask("t", A)!.status).toBe("working");
    down = false;
    await advance(2000);
    expect(useTaskStore.getState().getTask("t", A)!.status).toBe("completed");
    expect(useTaskStore.getState().getTask("t", A)!.result).toEqual({ content: [{ text: "ok" }] });
  });
});
