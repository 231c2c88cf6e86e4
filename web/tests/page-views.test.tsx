import { cleanup, render } from "@testing-library/react";
import type { ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startAnalyticsCollector } from "./support/analytics-collector";
import { installShell, quietConsole } from "./support/fake-shell";

// Each page records its own page view when it opens, signed in or not.

let collector: Awaited<ReturnType<typeof startAnalyticsCollector>>;

beforeEach(async () => {
  quietConsole();
  localStorage.clear();
  collector = await startAnalyticsCollector();
});
afterEach(async () => {
  cleanup();
  delete window.__MARROWDESK__;
  await collector.close();
});

const pages: Array<[string, () => Promise<ComponentType>]> = [
  ["Chat", async () => (await import("@/components/chat")).ChatScreen],
  ["Settings", async () => (await import("@/components/settings")).SettingsPage],
  ["Skills", async () => (await import("@/components/skills")).SkillsPage],
  ["TestCases", async () => (await import("@/components/test-cases")).TestCasesPage],
  ["/auth", async () => (await import("@/components/auth")).AuthenticationScreen],
];

describe("page views", () => {
  it.each(pages)("the %s page records its view", async (name, load) => {
    installShell({ "plugin:interface|settings": () => ({ analyticsKey: "project-key", analyticsHost: collector.host }) });
    vi.resetModules();
    await (await import("@/lib/config/services")).loadServiceSettings();
    (await import("@/lib/analytics")).initAnalytics();
    const Page = await load();
    const { ThemeProvider } = await import("@/components/theme");
    const { ToastProvider } = await import("@/components/ui");
    render(<ThemeProvider><ToastProvider><Page /></ToastProvider></ThemeProvider>);
    const pageViews = () => collector.received.filter((r) => r.body.event === "$pageview").map((r) => r.body.properties);
    await vi.waitFor(() => expect(pageViews()).toEqual([{ page_name: name }]));
  });
});
