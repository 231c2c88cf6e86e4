"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invoke, isDesktopShell } from "@/lib/bridge";
import { useTrafficLogStore } from "@/lib/mcp";
import { useProjectTabStore } from "@/lib/stores";
import { useProjectSwitch } from "../shared/use-project-switch";
import { openTabOfConnection } from "./connection-tabs";
import { withProjectNames, type ServerLogEntry } from "./log-view";

export const LOG_POLL_INTERVAL_MS = 500;
export const LOG_STREAM_ERROR = "Failed to connect to log stream";

type LogAnswer = [ServerLogEntry[], number];

function readAnswer(answer: unknown): LogAnswer {
  if (Array.isArray(answer) && Array.isArray(answer[0]) && typeof answer[1] === "number") return answer as LogAnswer;
  throw new Error("mcp_get_logs answered an unexpected shape");
}

// The backend's server log as the page holds it: polled from a cursor while `streaming`, emptied
// on a project switch and by `clear`. The cursor is the backend's running position, which keeps
// growing after the backend's list is full.
export function useServerLog(streaming: boolean) {
  const [entries, setEntries] = useState<ServerLogEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const cursor = useRef(0);
  // Raised by every reset: a poll that began before it is dropped.
  const generation = useRef(0);
  const polling = useRef(false);

  const reset = useCallback(() => {
    generation.current += 1;
    cursor.current = 0;
    setEntries([]);
  }, []);

  const poll = useCallback(async () => {
    if (!isDesktopShell() || polling.current) return;
    polling.current = true;
    const started = generation.current;
    try {
      const [list, position] = readAnswer(await invoke("mcp_get_logs", { sinceIndex: cursor.current }));
      if (started !== generation.current) return;
      if (position < cursor.current) {
        // The backend's log was emptied elsewhere: read it from its start.
        cursor.current = 0;
      } else if (list.length > 0) {
        const { tabs } = useProjectTabStore.getState();
        const named = withProjectNames(list, tabs, openTabOfConnection(tabs));
        setEntries((held) => [...held, ...named]);
        cursor.current = position;
      }
      setError(null);
    } catch (failure) {
      console.error("[Logs] Poll failed:", errorText(failure));
      if (started === generation.current) setError(LOG_STREAM_ERROR);
    } finally {
      polling.current = false;
    }
  }, []);

  useEffect(() => {
    if (!streaming) return;
    void poll();
    const timer = setInterval(() => void poll(), LOG_POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [streaming, poll]);

  useProjectSwitch({ now: reset });

  // Empties the backend's log, the page's server entries and the traffic log, whatever the
  // backend answers.
  const clear = useCallback(async () => {
    try {
      await invoke("mcp_clear_logs");
    } catch (failure) {
      console.error("[Logs] Failed to clear the server log:", errorText(failure));
    }
    reset();
    useTrafficLogStore.getState().clear();
  }, [reset]);

  return { entries, error, clear };
}
