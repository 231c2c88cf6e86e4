"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { useStudioStore } from "@/lib/stores";
import { useTaskStore, type TaskRecord } from "@/lib/tasks";

// Starts a tool as an MCP task and records it in the task store.

export const TASK_TTL_MS = 300000;
export const ERROR_SHOWN_MS = 4000;

export type LaunchState = "idle" | "triggering" | "triggered" | "error";

export interface TaskLaunch {
  toolName: string;
  toolArguments?: Record<string, unknown>;
  projectPath?: string;
  projectName?: string;
  chatTabId?: string;
  onTaskCreated?: (task: TaskRecord) => void;
}

type Item = Record<string, unknown>;

export function useTaskLauncher(launch: TaskLaunch) {
  const [state, setState] = useState<LaunchState>("idle");
  const [error, setError] = useState<string | null>(null);
  const [taskId, setTaskId] = useState<string | null>(null);
  // Set at once on a click, so a second click before the next render starts nothing.
  const starting = useRef(false);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(launch);
  latest.current = launch;

  const clearReset = () => {
    if (resetTimer.current) clearTimeout(resetTimer.current);
    resetTimer.current = null;
  };
  useEffect(() => clearReset, []);

  const start = useCallback(async () => {
    if (starting.current) return;
    starting.current = true;
    clearReset();
    setState("triggering");
    setError(null);
    const { toolName, toolArguments, projectPath, projectName, chatTabId, onTaskCreated } = latest.current;
    const args = toolArguments ?? {};
    try {
      const { jwtToken, apiKey } = useStudioStore.getState();
      const created = await api.callToolAsTask(toolName, args, {
        ttl: TASK_TTL_MS,
        jwtToken: jwtToken ?? undefined,
        apiKey: apiKey ?? undefined,
        projectPath,
      });
      const task = created.task as Item;
      const record: TaskRecord = {
        taskId: task.taskId as string,
        toolName,
        toolArguments: args,
        status: typeof task.status === "string" ? task.status : "working",
        ...(typeof task.pollInterval === "number" ? { pollInterval: task.pollInterval } : {}),
        createdAt: new Date().toISOString(),
        projectPath,
        projectName,
        fromChat: Boolean(chatTabId),
        chatTabId,
      };
      useTaskStore.getState().addTask(record);
      setTaskId(record.taskId);
      setState("triggered");
      onTaskCreated?.(record);
    } catch (failure) {
      setError(errorText(failure));
      setState("error");
      resetTimer.current = setTimeout(() => {
        resetTimer.current = null;
        starting.current = false;
        setState("idle");
      }, ERROR_SHOWN_MS);
    }
  }, []);

  const tryAgain = useCallback(() => {
    clearReset();
    starting.current = false;
    setState("idle");
  }, []);

  return { state, error, taskId, start, tryAgain };
}
