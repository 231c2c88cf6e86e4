"use client";
import { useEffect, useState } from "react";
import { relativeTime } from "./task-rules";

// How long ago a timestamp was ("2s ago"), told again every second while it is shown.
export function RelativeTime({ timestamp }: { timestamp: string | undefined }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const tick = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(tick);
  }, []);
  return <>{relativeTime(timestamp, now)}</>;
}
