"use client";
import { useEffect, useMemo, useState } from "react";
import { Badge } from "@/components/ui";
import { ANALYTICS_EVENTS, PAGE_NAMES, trackEvent, usePageView } from "@/lib/analytics";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useTaskStore, type TaskRecord } from "@/lib/tasks";
import { countOf } from "../shared/capitalize";
import { CenteredMessage } from "../shared/centered-message";
import { usePageConnection } from "../shared/use-page-connection";
import { TaskDetail } from "./task-detail";
import { TaskList } from "./task-list";
import { filterTasks, statusCounts, type StatusFilter } from "./task-rules";
import { useTaskPolling } from "./use-task-polling";

// The MCP tasks started from the tools page or the chat: followed, cancelled, removed.
export function TasksPage() {
  const { activeTab, connectedCount } = usePageConnection();
  const projectPath = activeTab?.project.path;
  const byProject = useTaskStore((s) => s.tasksByProject);
  const tasks = useMemo(() => {
    const store = useTaskStore.getState();
    return projectPath ? store.getProjectTasks(projectPath) : store.getAllTasks();
    // Recomputed whenever the store's records change.
  }, [byProject, projectPath]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [filter, setFilter] = useState<StatusFilter>("all");
  const [search, setSearch] = useState("");
  const [refreshing, setRefreshing] = useState<ReadonlySet<string>>(new Set());
  const { poll, stop } = useTaskPolling(tasks);

  usePageView(PAGE_NAMES.TASKS);

  const filtered = filterTasks(tasks, filter, search);
  const counts = statusCounts(tasks);
  const shown = filtered.find((t) => t.taskId === selectedId);

  const filteredCount = filtered.length;
  const firstId = filtered[0]?.taskId;
  useEffect(() => {
    if (selectedId === null && filteredCount > 0 && firstId) setSelectedId(firstId);
    // Only a change of the count selects, not a change of the selection.
  }, [filteredCount]);

  const refresh = async (task: TaskRecord) => {
    setRefreshing((held) => new Set(held).add(task.taskId));
    await poll(task.taskId, task.projectPath);
    setRefreshing((held) => {
      const next = new Set(held);
      next.delete(task.taskId);
      return next;
    });
  };

  const cancel = async (task: TaskRecord) => {
    try {
      const reply = await api.cancelTask(task.taskId, task.projectPath || undefined);
      const fields: Partial<TaskRecord> = { statusMessage: reply?.statusMessage as string | undefined };
      if (typeof reply?.status === "string") fields.status = reply.status;
      useTaskStore.getState().updateTask(task.taskId, task.projectPath ?? "", fields);
      trackEvent(ANALYTICS_EVENTS.TASK_CANCELLED, { taskId: task.taskId, toolName: task.toolName });
    } catch (error) {
      console.error("[Tasks] Cancel failed:", errorText(error));
    }
  };

  const remove = (task: TaskRecord) => {
    stop(task.taskId);
    useTaskStore.getState().removeTask(task.taskId, task.projectPath);
    if (selectedId === task.taskId) setSelectedId(filtered.find((t) => t.taskId !== task.taskId)?.taskId ?? null);
    trackEvent(ANALYTICS_EVENTS.TASK_REMOVED, { taskId: task.taskId });
  };

  return (
    <main className="flex h-screen flex-col" data-testid="tasks-page">
      <header className="flex items-center gap-3 border-b border-foreground/10 px-6 py-4">
        <h1 className="text-2xl font-semibold">Tasks</h1>
        {activeTab && <Badge tone="accent">{activeTab.project.name}</Badge>}
        {counts.working > 0 && (
          <Badge tone="warning">
            <span aria-hidden className="h-1.5 w-1.5 animate-pulse rounded-full bg-current" />
            {counts.working} running
          </Badge>
        )}
        <span className="ml-auto text-sm text-muted">{countOf(tasks.length, "task")}</span>
      </header>
      <div className="flex min-h-0 flex-1">
        {shown ? (
          <TaskDetail
            task={shown}
            refreshing={refreshing.has(shown.taskId)}
            onRefresh={() => void refresh(shown)}
            onCancel={() => void cancel(shown)}
            onRemove={() => remove(shown)}
          />
        ) : (
          <CenteredMessage title="No Tasks Yet">
            {connectedCount > 0
              ? "Trigger an async task from the AI Chat by using tools that support task mode. Tasks appear here with real-time status updates."
              : "Connect to an MCP project first, then trigger async tasks from the AI Chat."}
            <span className="mt-3 block text-xs">Use AI Chat → Run tool as Task</span>
          </CenteredMessage>
        )}
        <TaskList
          tasks={filtered}
          counts={counts}
          filter={filter}
          onFilterChange={setFilter}
          search={search}
          onSearchChange={setSearch}
          selectedId={selectedId}
          onSelect={setSelectedId}
          refreshing={refreshing}
        />
      </div>
    </main>
  );
}
