"use client";
import { useCallback, useState } from "react";

// A set of names that each click adds or takes out (the opened rows of a list).
export function useToggleSet() {
  const [names, setNames] = useState<ReadonlySet<string>>(new Set());
  const toggle = useCallback((name: string) => {
    setNames((held) => {
      const next = new Set(held);
      if (next.has(name)) next.delete(name);
      else next.add(name);
      return next;
    });
  }, []);
  return { has: (name: string) => names.has(name), toggle };
}
