"use client";
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invoke, isDesktopShell } from "@/lib/bridge";
import { useTrafficLogStore } from "@/lib/mcp";
import { useProjectTabStore } from "@/lib/stores";
import { useProjectSwitch } from "../shared/use-project-switch";
import { openTabOfConnection } from "./connection-tabs";
import { withProjectNames, type ServerLogEntry } from "./log-view";
import { appendLines, droppedLines, EMPTY_SERVER_LOG, type HeldServerLog } from "./server-log-bounds";

export const LOG_POLL_INTERVAL_MS = 500;
export const LOG_STREAM_ERROR = "Failed to connect to log stream";

type LogAnswer = [ServerLogEntry[], number];

function readAnswer(answer: unknown): LogAnswer {
  if (Array.isArray(answer) && Array.isArray(answer[0]) && typeof answer[1] === "number") return answer as LogAnswer;
  throw new Error("mcp_get_logs answered an unexpected shape");
}

// The backend's server log as the page holds it: polled from a cursor while `streaming`, emptied
// on a project switch and by `clear`, bounded by rows and bytes (the newest kept). The cursor is
// the backend's running position, which keeps growing after the backend's list is full; lines
// the backend let go before a poll reached them are counted with those the page let go.
export function useServerLog(streaming: boolean) {
  const [held, setHeld] = useState<HeldServerLog>(EMPTY_SERVER_LOG);
  const [error, setError] = useState<string | null>(null);
  const cursor = useRef(0);
  // Raised by every reset: a poll that began before it is dropped.
  const generation = useRef(0);
  // The same count for the page's rows: a line's id names its place since the last reset.
  const [shownGeneration, setShownGeneration] = useState(0);
  const polling = useRef(false);

  const reset = useCallback(() => {
    generation.current += 1;
    cursor.current = 0;
    setHeld(EMPTY_SERVER_LOG);
    setShownGeneration(generation.current);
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
      } else if (position > cursor.current) {
        const { tabs } = useProjectTabStore.getState();
        const named = withProjectNames(list, tabs, openTabOfConnection(tabs));
        const missed = Math.max(0, position - cursor.current - list.length);
        setHeld((kept) => appendLines(kept, named, missed));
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

  return { entries: held.entries, start: held.start, dropped: droppedLines(held), generation: shownGeneration, error, clear };
}
