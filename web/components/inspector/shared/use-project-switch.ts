"use client";
import { useEffect, useRef } from "react";
import { PROJECT_SWITCHED_EVENT } from "@/lib/stores";

export const SWITCH_RELOAD_MS = 500;

// On every "project-switched": `now` at once, `later` 500 ms after. Pending calls end with the page.
export function useProjectSwitch({ now, later }: { now?: () => void; later?: () => void }) {
  const handlers = useRef({ now, later });
  handlers.current = { now, later };
  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const onSwitch = () => {
      handlers.current.now?.();
      if (!handlers.current.later) return;
      const timer = setTimeout(() => {
        timers.delete(timer);
        handlers.current.later?.();
      }, SWITCH_RELOAD_MS);
      timers.add(timer);
    };
    window.addEventListener(PROJECT_SWITCHED_EVENT, onSwitch);
    return () => {
      window.removeEventListener(PROJECT_SWITCHED_EVENT, onSwitch);
      timers.forEach(clearTimeout);
    };
  }, []);
}
