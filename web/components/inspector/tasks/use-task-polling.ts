"use client";
import { useCallback, useEffect, useRef } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { isTerminalStatus, useTaskStore, type TaskRecord } from "@/lib/tasks";
import { pollIntervalOf } from "./task-rules";

type Reply = Record<string, unknown>;

const connectionKey = (task: Pick<TaskRecord, "projectPath">) => task.projectPath || undefined;

function findTask(taskId: string, projectPath: string | undefined): TaskRecord | undefined {
  const store = useTaskStore.getState();
  return store.getProjectTasks(projectPath).find((t) => t.taskId === taskId) ?? store.getAllTasks().find((t) => t.taskId === taskId);
}

// The fields of a `tasks/get` reply the page keeps; a reply without a status keeps the old one.
function statusFields(reply: Reply): Partial<TaskRecord> {
  const fields: Partial<TaskRecord> = {
    statusMessage: reply.statusMessage as string | undefined,
    lastUpdatedAt: reply.lastUpdatedAt as string | undefined,
    pollInterval: reply.pollInterval as number | undefined,
  };
  if (typeof reply.status === "string") fields.status = reply.status;
  return fields;
}

// One repeating timer per running task of `tasks`, each polling the server for its task's status
// and fetching the result once it completes. Timers end with their task, or with the page.
export function useTaskPolling(tasks: TaskRecord[]) {
  const timers = useRef(new Map<string, ReturnType<typeof setInterval>>());
  // Tasks whose timer poll has not answered yet: a slow server gets no second poll meanwhile.
  const inFlight = useRef(new Set<string>());

  const stop = useCallback((taskId: string) => {
    const timer = timers.current.get(taskId);
    if (timer !== undefined) clearInterval(timer);
    timers.current.delete(taskId);
  }, []);

  const poll = useCallback(async (taskId: string, projectPath: string | undefined) => {
    const task = findTask(taskId, projectPath);
    if (!task || isTerminalStatus(task.status)) {
      stop(taskId);
      return;
    }
    const { updateTask } = useTaskStore.getState();
    try {
      const fields = statusFields(await api.getTask(taskId, connectionKey(task)));
      updateTask(taskId, projectPath ?? "", fields);
      const status = fields.status ?? task.status;
      if (!isTerminalStatus(status)) return;
      stop(taskId);
      if (status !== "completed") return;
      try {
        updateTask(taskId, projectPath ?? "", { result: await api.getTaskResult(taskId, connectionKey(task)) });
      } catch (error) {
        console.error("[Tasks] Failed to fetch result:", errorText(error));
      }
    } catch (error) {
      console.error("[Tasks] Poll failed for task", taskId, errorText(error));
    }
  }, [stop]);

  useEffect(() => {
    const running = new Set(tasks.filter((t) => !isTerminalStatus(t.status)).map((t) => t.taskId));
    for (const taskId of [...timers.current.keys()]) if (!running.has(taskId)) stop(taskId);
    for (const task of tasks) {
      if (!running.has(task.taskId) || timers.current.has(task.taskId)) continue;
      const { taskId, projectPath } = task;
      const tick = async () => {
        if (inFlight.current.has(taskId)) return;
        inFlight.current.add(taskId);
        try {
          await poll(taskId, projectPath);
        } finally {
          inFlight.current.delete(taskId);
        }
      };
      timers.current.set(taskId, setInterval(() => void tick(), pollIntervalOf(task)));
    }
  }, [tasks, poll, stop]);

  useEffect(() => () => {
    for (const taskId of [...timers.current.keys()]) stop(taskId);
  }, [stop]);

  return { poll, stop };
}
