"use client";
import { useEffect, type ReactNode } from "react";
import { initAnalytics, trackEvent } from "./analytics";
import { ANALYTICS_EVENTS } from "./events";

let launched = false;

// Starts the analytics client and records the launch, once per page.
export function AnalyticsProvider({ children }: { children: ReactNode }) {
  useEffect(() => {
    if (launched) return;
    launched = true;
    initAnalytics();
    trackEvent(ANALYTICS_EVENTS.APP_LAUNCHED, { timestamp: new Date().toISOString() });
  }, []);
  return <>{children}</>;
}
