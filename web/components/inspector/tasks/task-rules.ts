import type { TaskRecord } from "@/lib/tasks";
import { jsonText } from "@/lib/text-preview";

export const STATUS_FILTERS = ["all", "working", "completed", "failed", "cancelled"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

export const DEFAULT_POLL_MS = 2000;
// A server cannot make the page poll faster than this.
export const MIN_POLL_MS = 500;

// The task's polling interval: the server's suggestion, never below the floor; 2 s without one.
export function pollIntervalOf(task: Pick<TaskRecord, "pollInterval">): number {
  const suggested = task.pollInterval;
  if (typeof suggested !== "number" || !Number.isFinite(suggested)) return DEFAULT_POLL_MS;
  return Math.max(MIN_POLL_MS, suggested);
}

export function relativeTime(timestamp: string | undefined, now: number = Date.now()): string {
  if (!timestamp) return "—";
  const time = Date.parse(timestamp);
  if (Number.isNaN(time)) return "—";
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  if (seconds < 60) return `${seconds}s ago`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return new Date(time).toLocaleDateString();
}

// The status message a task's page shows. A completed task's message is the last progress note
// its server gave while it ran (a task store keeps it on completion): its result says how it ended.
export function shownStatusMessage(task: Pick<TaskRecord, "status" | "statusMessage">): string | undefined {
  return task.status === "completed" ? undefined : task.statusMessage || undefined;
}

export function filterTasks(tasks: TaskRecord[], status: StatusFilter, search: string): TaskRecord[] {
  const needle = search.toLowerCase();
  return tasks.filter((task) => {
    if (status !== "all" && task.status !== status) return false;
    if (!needle) return true;
    return [task.toolName, task.taskId, task.statusMessage].some((text) => typeof text === "string" && text.toLowerCase().includes(needle));
  });
}

export function statusCounts(tasks: TaskRecord[]): Record<StatusFilter, number> {
  const counts = { all: tasks.length, working: 0, completed: 0, failed: 0, cancelled: 0 };
  for (const task of tasks) {
    if (task.status in counts && task.status !== "all") counts[task.status as Exclude<StatusFilter, "all">] += 1;
  }
  return counts;
}

// The text of a completed task's result: its first content text, the result itself when it is
// text, else the result as JSON.
export function resultText(result: unknown): string {
  const first = (result as { content?: Array<{ text?: unknown }> } | null | undefined)?.content?.[0];
  if (first && typeof first.text === "string") return first.text;
  if (typeof result === "string") return result;
  return jsonText(result);
}

// Results that look like JSON are shown as code; other text goes through the Markdown view.
export const looksLikeJson = (text: string) => text.startsWith("{") || text.startsWith("[");
