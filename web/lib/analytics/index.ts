export { initAnalytics, trackEvent, identifyUser, trackPageView, FIXED_PROPERTIES } from "./analytics";
export { AnalyticsProvider } from "./provider";
export { ANALYTICS_EVENTS, PAGE_NAMES } from "./events";
export { usePageView } from "./page-view";
export type { AnalyticsEventName } from "./events";
