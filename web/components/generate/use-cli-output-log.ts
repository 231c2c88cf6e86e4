"use client";
import { useCallback, useEffect, useState } from "react";
import { onCliOutput } from "@/lib/bridge";
import { logLineFromCliOutput, type LogLine } from "@/lib/generate";

// A wizard's live log: every "cli-output" line while the wizard is open (whichever run sent it),
// and the wizard's own lines.
export function useCliOutputLog() {
  const [lines, setLines] = useState<LogLine[]>([]);

  const append = useCallback((line: LogLine) => setLines((current) => [...current, line]), []);
  const clear = useCallback(() => setLines([]), []);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let ended = false;
    void onCliOutput((payload) => append(logLineFromCliOutput(payload))).then((unlisten) => {
      if (ended) unlisten();
      else stop = unlisten;
    });
    return () => {
      ended = true;
      stop?.();
    };
  }, [append]);

  return { lines, append, clear };
}
