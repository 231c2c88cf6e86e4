import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RunAsTaskButton, useTaskLauncher, type RunAsTaskButtonProps } from "@/components/run-as-task";
import { api } from "@/lib/api";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { useTaskStore } from "@/lib/tasks";
import { deferred, installShell } from "./support/fake-shell";

const push = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ push }) }));

const PROJECT = "/p/tasks";
type Reply = Record<string, unknown>;
let toolCall: (params: Reply) => Reply | Promise<Reply>;
let calls: Reply[];

beforeEach(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  calls = [];
  toolCall = () => ({ result: { task: { taskId: "task-1", status: "working", pollInterval: 1000 } } });
  installShell({
    mcp_connect_http: () => ({ connectionId: "http_tasks", transport: "streamable" }),
    mcp_http_send: async ({ method, params }) => {
      if (method !== "tools/call") return { result: {} };
      calls.push(params as Reply);
      return toolCall(params as Reply);
    },
    mcp_http_disconnect: () => null,
  });
  await api.connectToHttpServer("tasks", "http://127.0.0.1:1/mcp", undefined, PROJECT);
  useTaskStore.setState({ tasksByProject: {} });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  useStudioStore.setState({ jwtToken: "studio-jwt", apiKey: null });
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  await api.disconnectAll();
  useStudioStore.setState({ jwtToken: null });
  delete window.__MARROWDESK__;
});

const show = (props: Partial<RunAsTaskButtonProps> = {}) =>
  render(<RunAsTaskButton toolName="count_slowly" toolArguments={{ count: 2 }} projectPath={PROJECT} projectName="tasks" {...props} />);

describe("run as task", () => {
  // Labels in words that fit; the tool name, of any length, in the tooltip.
  it.each([
    ["forbidden", false, []],
    ["optional", false, [["Run as Async Task", 'Run "count_slowly" as Async Task']]],
    ["required", false, [["Run as TaskREQUIRED", 'Run as Task (required for "count_slowly")']]],
    ["optional", true, [["Run as Task", 'Run "count_slowly" as async task']]],
    ["required", true, [["Run as Task (required)", 'Run "count_slowly" as async task']]],
  ])("task support %s (compact %s) shows %j", (taskSupport, compact, buttons) => {
    const { container } = show({ taskSupport, compact });
    expect([...container.querySelectorAll("button")].map((b) => [b.textContent, b.title])).toEqual(buttons);
  });

  it("starts one task for two quick clicks and records it", async () => {
    const reply = deferred<Reply>();
    toolCall = () => reply.promise;
    const created = vi.fn();
    show({ chatTabId: "chat-1", onTaskCreated: created });
    const button = screen.getByRole("button");
    fireEvent.click(button);
    fireEvent.click(button);
    await screen.findByText("Starting async task…");
    reply.resolve({ result: { task: { taskId: "task-1", status: "working", pollInterval: 1000 } } });
    await screen.findByText("Task started — View in Tasks");
    expect(calls).toEqual([{ name: "count_slowly", arguments: { count: 2, _meta: { jwtToken: "studio-jwt", token: "studio-jwt" } }, task: { ttl: 300000 } }]);

    const [task] = useTaskStore.getState().getProjectTasks(PROJECT);
    expect(task).toMatchObject({
      taskId: "task-1", toolName: "count_slowly", toolArguments: { count: 2 }, status: "working", pollInterval: 1000,
      projectPath: PROJECT, projectName: "tasks", fromChat: true, chatTabId: "chat-1",
    });
    expect(Number.isNaN(Date.parse(task.createdAt))).toBe(false);
    expect(created).toHaveBeenCalledWith(task);
    fireEvent.click(screen.getByText("View in Tasks", { selector: "button" }));
    expect(push).toHaveBeenCalledWith("/tasks");
  });

  it("ignores a start while one is in progress, before any render", async () => {
    const { result } = renderHook(() => useTaskLauncher({ toolName: "count_slowly", projectPath: PROJECT }));
    await act(async () => {
      await Promise.all([result.current.start(), result.current.start()]);
    });
    expect(calls).toHaveLength(1);
    expect(result.current.state).toBe("triggered");
  });

  it("records a task started without a project and without a tab under '_global'", async () => {
    show({ projectPath: undefined, projectName: undefined, compact: true });
    fireEvent.click(screen.getByRole("button"));
    await screen.findByText("Task created — view");
    expect(Object.keys(useTaskStore.getState().tasksByProject)).toEqual(["_global"]);
    expect(useTaskStore.getState().getProjectTasks()[0].fromChat).toBe(false);
  });

  it("shows a failed start for four seconds, records nothing, then offers the start again", async () => {
    toolCall = () => ({ error: { code: -32602, message: "Tool count_slowly does not support tasks" } });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    fireEvent.click(screen.getByRole("button"));
    await screen.findByText("Task failed to start");
    expect(screen.getByText("Tool count_slowly does not support tasks")).toBeTruthy();
    expect(useTaskStore.getState().getAllTasks()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(3900));
    expect(screen.queryByText("Task failed to start")).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(200));
    await waitFor(() => expect(screen.getByRole("button").textContent).toBe("Run as Async Task"));

    fireEvent.click(screen.getByRole("button"));
    await screen.findByText("Task failed to start");
    fireEvent.click(screen.getByText("Try again"));
    expect(screen.getByRole("button").textContent).toBe("Run as Async Task");
    expect(calls).toHaveLength(2);
  });

  it("cuts a long error to 60 characters in the compact layout and keeps the whole as its title", async () => {
    const missing = "/very/long/path".repeat(10);
    const long = `Not connected to project: ${missing}`;
    show({ compact: true, projectPath: missing });
    fireEvent.click(screen.getByRole("button"));
    const shown = await screen.findByTitle(long);
    expect(shown.textContent).toBe(`⚠ ${long.slice(0, 60)}`);
  });
});
