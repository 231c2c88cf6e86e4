"use client";
import { useRouter } from "next/navigation";
import { Badge, classNames } from "@/components/ui";
import type { ToolTaskSupport } from "@/lib/widgets";
import { useProjectTabStore } from "@/lib/stores";
import type { TaskRecord } from "@/lib/tasks";
import { visibleNameText } from "@/lib/visible-name";
import { useTaskLauncher } from "./task-launcher";

export interface RunAsTaskButtonProps {
  toolName: string;
  toolArguments?: Record<string, unknown>;
  taskSupport?: ToolTaskSupport;
  projectPath?: string;
  projectName?: string;
  chatTabId?: string;
  compact?: boolean;
  onTaskCreated?: (task: TaskRecord) => void;
  // Asked before a task starts (a form checks its fields); false starts nothing.
  canStart?: () => boolean;
}

const TASKS_ROUTE = "/tasks";
const COMPACT_ERROR_LENGTH = 60;

const supportColour = (required: boolean) =>
  required
    ? "border-amber-500/40 bg-amber-500/10 text-amber-700 hover:bg-amber-500/20 dark:text-amber-400"
    : "border-accent/40 bg-accent/10 text-accent hover:bg-accent/20";

// Starts a tool as an MCP task; nothing for a tool that may not run as one.
export function RunAsTaskButton({ toolName, toolArguments, taskSupport = "optional", projectPath, projectName, chatTabId, compact = false, onTaskCreated, canStart }: RunAsTaskButtonProps) {
  const router = useRouter();
  const activeProject = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project);
  const path = projectPath ?? activeProject?.path;
  const name = projectName ?? activeProject?.name;
  const { state, error, taskId, start, tryAgain } = useTaskLauncher({ toolName, toolArguments, projectPath: path, projectName: name, chatTabId, onTaskCreated });
  if (taskSupport === "forbidden") return null;
  const required = taskSupport === "required";
  const openTasks = () => router.push(TASKS_ROUTE);
  const startIfAllowed = () => {
    if (canStart && !canStart()) return;
    void start();
  };
  const base = "inline-flex items-center gap-2 rounded-md border font-medium transition-colors disabled:opacity-60";

  if (compact) {
    if (state === "triggered") {
      return (
        <button type="button" title={`Task ${taskId}`} onClick={openTasks} className={classNames(base, "px-2 py-1 text-xs", supportColour(false))}>
          Task created — view
        </button>
      );
    }
    if (state === "error") {
      return <span title={error ?? ""} className="text-xs text-red-600 dark:text-red-400">⚠ {(error ?? "").slice(0, COMPACT_ERROR_LENGTH)}</span>;
    }
    return (
      <button type="button" title={`Run "${visibleNameText(toolName)}" as async task`} disabled={state === "triggering"} onClick={startIfAllowed}
        className={classNames(base, "px-2 py-1 text-xs", supportColour(required))}>
        {state === "triggering" ? "Starting..." : required ? "Run as Task (required)" : "Run as Task"}
      </button>
    );
  }

  if (state === "triggered") {
    return (
      <div className="flex items-center justify-between gap-3 rounded-md border border-emerald-500/30 bg-emerald-500/10 px-3 py-2 text-sm" data-testid="task-started">
        <div>
          <p className="font-medium text-emerald-700 dark:text-emerald-400">Task started — View in Tasks</p>
          <p className="font-mono text-xs text-muted">{taskId}</p>
        </div>
        <button type="button" onClick={openTasks} className={classNames(base, "px-3 py-1 text-xs", supportColour(false))}>View in Tasks</button>
      </div>
    );
  }
  if (state === "error") {
    return (
      <div className="rounded-md border border-red-500/30 bg-red-500/10 px-3 py-2 text-sm" role="alert">
        <p className="font-medium text-red-700 dark:text-red-400">Task failed to start</p>
        <p className="break-words text-xs text-red-700/80 dark:text-red-300/80">{error}</p>
        <button type="button" onClick={tryAgain} className="mt-2 text-xs font-medium underline">Try again</button>
      </div>
    );
  }
  // The label says what the button does in words that fit; the tool name, which may be as long as
  // a server likes, is in the tooltip.
  const shownName = visibleNameText(toolName);
  const whole = required ? `Run as Task (required for "${shownName}")` : `Run "${shownName}" as Async Task`;
  return (
    <button type="button" title={whole} disabled={state === "triggering"} onClick={startIfAllowed}
      className={classNames(base, "w-full min-w-0 flex-wrap justify-center px-4 py-2 text-sm", supportColour(required))}>
      {state === "triggering"
        ? "Starting async task…"
        : required
          ? (<><span>Run as Task</span><Badge tone="warning">REQUIRED</Badge></>)
          : "Run as Async Task"}
    </button>
  );
}
