"use client";
import { useCallback, useEffect, useRef, useState } from "react";

export const COPIED_MARK_MS = 2000;

// Copies text to the clipboard and shows a mark for what was copied for `durationMs`; a refusal is
// logged with `failureText` and shows no mark. `copy` resolves to whether the clipboard took the text.
export function useCopyMark<Mark>(failureText: string, durationMs = COPIED_MARK_MS) {
  const [copied, setCopied] = useState<Mark | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = useCallback(async (text: string, mark: Mark): Promise<boolean> => {
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      console.error(failureText, error);
      return false;
    }
    setCopied(mark);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(null), durationMs);
    return true;
  }, [failureText, durationMs]);

  return { copied, copy };
}
