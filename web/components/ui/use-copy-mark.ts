"use client";
import { useCallback, useEffect, useRef, useState } from "react";

export const COPIED_MARK_MS = 2000;

// Copies text to the clipboard and shows a mark for what was copied for two seconds; a refusal is
// logged with `failureText` and shows no mark.
export function useCopyMark<Mark>(failureText: string) {
  const [copied, setCopied] = useState<Mark | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = useCallback(async (text: string, mark: Mark) => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(mark);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(null), COPIED_MARK_MS);
    } catch (error) {
      console.error(failureText, error);
    }
  }, [failureText]);

  return { copied, copy };
}
