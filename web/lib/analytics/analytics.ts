import { serviceSettings } from "@/lib/config/services";
import { AnalyticsClient, ANALYTICS_SERVICE_NAME } from "./client";

// The only road from the pages to the analytics service. With no project key nothing is sent.

export const FIXED_PROPERTIES = { app_version: "1.0.0", platform: "desktop" } as const;

type Properties = Record<string, unknown>;

let client: AnalyticsClient | null = null;

export function initAnalytics(): void {
  if (client) return;
  const { analyticsKey, analyticsHost } = serviceSettings();
  if (!analyticsKey || !analyticsHost) {
    const missing = analyticsKey ? "host" : "key";
    console.warn(`[Analytics] ${ANALYTICS_SERVICE_NAME} ${missing} missing, analytics disabled`);
    return;
  }
  client = new AnalyticsClient({ key: analyticsKey, host: analyticsHost });
  console.log(`[Analytics] ${ANALYTICS_SERVICE_NAME} initialized`);
}

// The fixed properties come last: a caller cannot override them.
export function trackEvent(event: string, properties: Properties = {}): void {
  try {
    client?.capture(event, { ...properties, ...FIXED_PROPERTIES });
  } catch (error) {
    console.warn("[Analytics] Failed to record an event:", String(error));
  }
}

export function identifyUser(userId: string, email: string, properties: Properties = {}): void {
  if (!client) return;
  try {
    client.identify(userId, { email, ...properties });
    console.log("[Analytics] Identified user:", userId, email);
  } catch (error) {
    console.warn("[Analytics] Failed to identify the user:", String(error));
  }
}

export function trackPageView(pageName: string, properties: Properties = {}): void {
  try {
    client?.capture("$pageview", { page_name: pageName, ...properties });
  } catch (error) {
    console.warn("[Analytics] Failed to record a page view:", String(error));
  }
}
