import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  getTaskStatusBadgeClasses, getTaskStatusColor, getTaskStatusLabel, isTerminalStatus, TASKS_STORAGE_NAME, useTaskStore,
  type TaskRecord,
} from "@/lib/tasks";

const task = (taskId: string, createdAt: string, projectPath?: string): TaskRecord => ({
  taskId, toolName: "count_slowly", toolArguments: { n: 1 }, status: "working", createdAt, projectPath,
});

beforeEach(() => {
  localStorage.clear();
  useTaskStore.setState({ tasksByProject: {} });
});
afterEach(() => localStorage.clear());

describe("task store", () => {
  it("keeps tasks per project, '_global' without one, newest first", () => {
    const store = useTaskStore.getState();
    store.addTask(task("old", "2026-01-01T00:00:00.000Z", "/p/a"));
    store.addTask(task("new", "2026-01-02T00:00:00.000Z", "/p/a"));
    store.addTask(task("loose", "2026-01-03T00:00:00.000Z"));
    store.addTask(task("other", "2025-12-31T00:00:00.000Z", "/p/b"));

    const state = useTaskStore.getState();
    expect(Object.keys(state.tasksByProject).sort()).toEqual(["/p/a", "/p/b", "_global"]);
    expect(state.getProjectTasks("/p/a").map((t) => t.taskId)).toEqual(["new", "old"]);
    expect(state.getProjectTasks().map((t) => t.taskId)).toEqual(["loose"]);
    expect(state.getAllTasks().map((t) => t.taskId)).toEqual(["loose", "new", "old", "other"]);
    expect(state.getTask("loose", undefined)?.toolName).toBe("count_slowly");
    expect(state.getTask("loose", "/p/a")).toBeUndefined();
  });

  it("merges updates into known tasks only, replaces by id and removes", () => {
    const store = useTaskStore.getState();
    store.addTask(task("t1", "2026-01-01T00:00:00.000Z", "/p/a"));
    store.updateTask("t1", "/p/a", { status: "completed", result: { content: [] } });
    store.updateTask("ghost", "/p/a", { status: "failed" });
    store.updateTask("t1", "/p/b", { status: "failed" });
    expect(useTaskStore.getState().getTask("t1", "/p/a")).toMatchObject({ status: "completed", result: { content: [] }, toolArguments: { n: 1 } });
    expect(useTaskStore.getState().tasksByProject["/p/b"]).toBeUndefined();
    expect(useTaskStore.getState().getProjectTasks("/p/a")).toHaveLength(1);

    store.addTask({ ...task("t1", "2026-01-05T00:00:00.000Z", "/p/a"), status: "input_required" });
    expect(useTaskStore.getState().getProjectTasks("/p/a").map((t) => t.status)).toEqual(["input_required"]);

    store.addTask(task("t2", "2026-01-01T00:00:00.000Z", "/p/a"));
    store.removeTask("t1", "/p/a");
    expect(useTaskStore.getState().getProjectTasks("/p/a").map((t) => t.taskId)).toEqual(["t2"]);
    store.addTask(task("t3", "2026-01-01T00:00:00.000Z"));
    store.removeProjectTasks("/p/a");
    expect(useTaskStore.getState().getAllTasks().map((t) => t.taskId)).toEqual(["t3"]);
  });

  it("persists only the records under its name and restores them on a fresh start", async () => {
    useTaskStore.getState().addTask(task("kept", "2026-01-01T00:00:00.000Z", "/p/a"));
    const stored = JSON.parse(localStorage.getItem(TASKS_STORAGE_NAME)!);
    expect(Object.keys(stored.state)).toEqual(["tasksByProject"]);

    vi.resetModules();
    const fresh = await import("@/lib/tasks");
    expect(fresh.useTaskStore.getState().getProjectTasks("/p/a").map((t) => t.taskId)).toEqual(["kept"]);
  });

  it("saves arguments and results without their token-like members, which memory keeps", () => {
    const secretText = JSON.stringify({ access_token: "tok-secret-1", user: "ann" });
    const store = useTaskStore.getState();
    store.addTask({ ...task("sign_in", "2026-01-01T00:00:00.000Z", "/p/a"), toolArguments: { user: "ann", api_key: "key-secret-2" } });
    store.updateTask("sign_in", "/p/a", {
      status: "completed",
      result: { content: [{ type: "text", text: secretText }, { type: "text", text: "plain" }], structuredContent: { refresh_token: "tok-secret-3" } },
    });
    const text = localStorage.getItem(TASKS_STORAGE_NAME)!;
    for (const secret of ["tok-secret-1", "key-secret-2", "tok-secret-3"]) expect(text).not.toContain(secret);
    const saved = JSON.parse(text).state.tasksByProject["/p/a"].sign_in;
    expect(saved.toolArguments).toEqual({ user: "ann", api_key: "[redacted]" });
    expect(saved.result.content.map((c: { text: string }) => c.text)).toEqual([JSON.stringify({ access_token: "[redacted]", user: "ann" }), "plain"]);
    expect(saved.result.structuredContent).toEqual({ refresh_token: "[redacted]" });

    const kept = useTaskStore.getState().getTask("sign_in", "/p/a")!;
    expect(kept.toolArguments.api_key).toBe("key-secret-2");
    expect((kept.result as { content: Array<{ text: string }> }).content[0].text).toBe(secretText);
  });

  it("saves credentials under any member name, nested, and in texts as redacted; memory keeps them", async () => {
    const args = {
      headers: { Authorization: "Bearer sk-live-4eC39HqLyjWDarjtT1zdp7dc" },
      login: { user: "ann", Password: "hunter2-secret" },
      note: "call it with Bearer sk-live-4eC39HqLyjWDarjtT1zdp7dc",
      limit: 5,
    };
    const store = useTaskStore.getState();
    store.addTask({ ...task("t-auth", "2026-01-01T00:00:00.000Z", "/p/a"), toolArguments: args });
    store.updateTask("t-auth", "/p/a", { status: "failed", statusMessage: "refused Basic YW5uOmh1bnRlcjI=" });
    const text = localStorage.getItem(TASKS_STORAGE_NAME)!;
    for (const secret of ["sk-live-4eC39HqLyjWDarjtT1zdp7dc", "hunter2-secret", "YW5uOmh1bnRlcjI="]) expect(text).not.toContain(secret);
    const saved = JSON.parse(text).state.tasksByProject["/p/a"]["t-auth"];
    expect(saved.toolArguments).toEqual({
      headers: { Authorization: "[redacted]" }, login: { user: "ann", Password: "[redacted]" }, note: "call it with Bearer [redacted]", limit: 5,
    });
    expect(saved.statusMessage).toBe("refused Basic [redacted]");

    // Memory keeps the arguments as given.
    expect(useTaskStore.getState().getTask("t-auth", "/p/a")!.toolArguments).toEqual(args);
  });

  it.each([
    ["not json", 0],
    [JSON.stringify({ state: { tasksByProject: [1, 2] }, version: 0 }), 0],
    [JSON.stringify({ state: null }), 0],
    [JSON.stringify({ state: { tasksByProject: { "/p": "x", "/q": { a: 1, b: { taskId: "c" }, c: { taskId: "c", createdAt: "" } } } }, version: 0 }), 1],
  ])("keeps only usable records of the stored value %s", async (text, usable) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    localStorage.setItem(TASKS_STORAGE_NAME, text);
    vi.resetModules();
    const fresh = await import("@/lib/tasks");
    expect(fresh.useTaskStore.getState().getAllTasks()).toHaveLength(usable);
    fresh.useTaskStore.getState().addTask(task("t", "2026-01-01T00:00:00.000Z"));
    expect(fresh.useTaskStore.getState().getAllTasks()).toHaveLength(usable + 1);
  });
});

describe("task statuses", () => {
  it.each([
    ["working", "Working", false, "amber"],
    ["input_required", "Input Required", false, "blue"],
    ["completed", "Completed", true, "emerald"],
    ["failed", "Failed", true, "red"],
    ["cancelled", "Cancelled", true, "foreground"],
    ["paused", "paused", false, "foreground"],
    ["constructor", "constructor", false, "foreground"],
  ])("%s reads %s, terminal %s, %s", (status, label, terminal, colour) => {
    expect(getTaskStatusLabel(status)).toBe(label);
    expect(isTerminalStatus(status)).toBe(terminal);
    expect(getTaskStatusColor(status)).toContain(`text-${colour}`);
    expect(getTaskStatusBadgeClasses(status)).toMatch(new RegExp(`bg-${colour}.*border-${colour}`));
  });
});
