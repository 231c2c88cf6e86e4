import { render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAnalyticsCollector, type CollectedEvent } from "./support/analytics-collector";
import { installShell } from "./support/fake-shell";

let collector: Awaited<ReturnType<typeof startAnalyticsCollector>>;
let received: CollectedEvent[];

beforeEach(async () => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  localStorage.clear();
  collector = await startAnalyticsCollector();
  received = collector.received;
});
afterEach(async () => {
  delete window.__MARROWDESK__;
  await collector.close();
});

// The analytics module of a fresh page whose shell answers the given key.
async function analytics(key: string) {
  installShell({ "plugin:interface|settings": () => ({ analyticsKey: key, analyticsHost: collector.host }) });
  vi.resetModules();
  await (await import("@/lib/config/services")).loadServiceSettings();
  return import("@/lib/analytics");
}

describe("usage analytics", () => {
  it("applies the fixed properties last and sends page views without them", async () => {
    const a = await analytics("project-key");
    a.initAnalytics();
    a.trackEvent("model_changed", { model: "m", platform: "web", app_version: "9" });
    a.trackPageView("Chat", { from: "sidebar" });
    a.identifyUser("u1", "u1@example.test", { organizations_count: 0 });
    await vi.waitFor(() => expect(received).toHaveLength(3));
    const [event, page, identify] = received.map((r) => r.body);
    expect(received[0].path).toBe("/capture");
    expect(event).toMatchObject({ api_key: "project-key", event: "model_changed" });
    expect(event.properties).toEqual({ model: "m", platform: "desktop", app_version: "1.0.0" });
    expect(page.event).toBe("$pageview");
    expect(page.properties).toEqual({ page_name: "Chat", from: "sidebar" });
    expect(identify.distinct_id).toBe("u1");
    expect(identify.properties.$set).toEqual({ email: "u1@example.test", organizations_count: 0 });
  });

  it("sends nothing with an empty key and warns once at launch", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const a = await analytics("");
    render(<a.AnalyticsProvider><p>page</p></a.AnalyticsProvider>);
    a.trackEvent("project_connected", { project_path: "/home/u/p" });
    a.trackPageView("Chat");
    a.identifyUser("u1", "u1@example.test");
    expect(fetchSpy).not.toHaveBeenCalled();
    const warnings = vi.mocked(console.warn).mock.calls.filter((c) => String(c[0]).startsWith("[Analytics]"));
    expect(warnings).toEqual([["[Analytics] Product analytics key missing, analytics disabled"]]);
    expect(localStorage.getItem("marrowdesk_analytics_id")).toBeNull();
  });

  it("records the launch once when the provider mounts", async () => {
    const a = await analytics("project-key");
    const first = render(<a.AnalyticsProvider><p>page</p></a.AnalyticsProvider>);
    first.unmount();
    render(<a.AnalyticsProvider><p>page</p></a.AnalyticsProvider>);
    await vi.waitFor(() => expect(received).toHaveLength(1));
    expect(received[0].body.event).toBe("app_launched");
    expect(received[0].body.properties).toMatchObject({ platform: "desktop", app_version: "1.0.0" });
    expect(Date.parse(received[0].body.properties.timestamp)).not.toBeNaN();
  });
});
