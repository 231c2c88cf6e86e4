"use client";
import { useEffect, useState, useSyncExternalStore } from "react";
import { TraceReplay } from "@/lib/ops-flow";

// One replay per canvas, ended when the canvas goes away.
export function useTraceReplay() {
  const [replay] = useState(() => new TraceReplay());
  const state = useSyncExternalStore(replay.subscribe, replay.snapshot, replay.snapshot);
  useEffect(() => () => replay.dispose(), [replay]);
  return { replay, state };
}
