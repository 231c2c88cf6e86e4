import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installShell } from "./support/fake-shell";

// The settings page's "Support & Links" column, its upgrade card and the model list link: each
// address comes from the configuration, and one it leaves empty shows nothing.

const ADDRESSES = {
  NEXT_PUBLIC_DOCUMENTATION_URL: "https://docs.example.test",
  NEXT_PUBLIC_BLOG_URL: "https://blog.example.test",
  NEXT_PUBLIC_PRICING_URL: "https://cloud.example.test/pricing",
  NEXT_PUBLIC_MODEL_LIST_URL: "https://models.example.test/list",
  NEXT_PUBLIC_TEXT_TO_SPEECH_KEY_PAGE_URL: "https://voice.example.test/keys",
};

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  for (const name of Object.keys(ADDRESSES)) delete process.env[name];
  delete window.__MARROWDESK__;
});

// The page with modules read afresh, so that the build addresses of this test apply.
async function show(addresses: Partial<typeof ADDRESSES>, store: Record<string, unknown> = {}) {
  Object.assign(process.env, addresses);
  vi.resetModules();
  const { SettingsPage } = await import("@/components/settings");
  const { ThemeProvider } = await import("@/components/theme");
  const { useStudioStore } = await import("@/lib/stores");
  useStudioStore.setState({ tinselGateAuthUrl: "", fetchModels: async () => {}, ...store });
  render(<ThemeProvider><SettingsPage /></ThemeProvider>);
}

const column = () => screen.queryByRole("complementary", { name: "Support & Links" });
const linkNames = () => within(column()!).getAllByRole("link").map((a) => [a.textContent?.trim(), a.getAttribute("href")]);

describe("support and links", () => {
  it("without any address the column and the model list link are absent", async () => {
    await show({}, { organizations: [{ id: "a", name: "A", plan: "free" }] });
    expect(column()).toBeNull();
    expect(screen.queryByText("Upgrade Now")).toBeNull();
    expect(screen.queryByText(/View all models/)).toBeNull();
    expect(screen.queryByText("Get API Key")).toBeNull();
  });

  it("links the text-to-speech key page when one is configured", async () => {
    await show({ NEXT_PUBLIC_TEXT_TO_SPEECH_KEY_PAGE_URL: ADDRESSES.NEXT_PUBLIC_TEXT_TO_SPEECH_KEY_PAGE_URL });
    expect(screen.getByText("Get API Key").closest("a")!.getAttribute("href")).toBe(ADDRESSES.NEXT_PUBLIC_TEXT_TO_SPEECH_KEY_PAGE_URL);
  });

  it("lists only the configured pages and the console below the sign-in address, each opened outside the window", async () => {
    const opened: string[] = [];
    installShell({ open_external_url: ({ url }) => void opened.push(url as string) });
    await show(ADDRESSES, { tinselGateAuthUrl: "https://console.example.test/studio/auth/login" });
    expect(linkNames()).toEqual([
      ["Documentation", ADDRESSES.NEXT_PUBLIC_DOCUMENTATION_URL],
      ["Cloud Console", "https://console.example.test"],
      ["Blog", ADDRESSES.NEXT_PUBLIC_BLOG_URL],
    ]);
    for (const link of within(column()!).getAllByRole("link")) {
      expect(link.getAttribute("target")).toBe("_blank");
      expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    }
    fireEvent.click(within(column()!).getByText("Blog"));
    const models = screen.getByText(/View all models/).closest("a")!;
    expect(models.getAttribute("href")).toBe(ADDRESSES.NEXT_PUBLIC_MODEL_LIST_URL);
    fireEvent.click(models);
    await vi.waitFor(() => expect(opened).toEqual([ADDRESSES.NEXT_PUBLIC_BLOG_URL, ADDRESSES.NEXT_PUBLIC_MODEL_LIST_URL]));
    expect(window.location.pathname).toBe("/");
  });

  it.each([
    ["no organization", [], null, ADDRESSES.NEXT_PUBLIC_PRICING_URL, false],
    ["the first organization on the free plan", [{ id: "a", name: "A", plan: "free" }, { id: "b", name: "B", plan: "team" }], null, ADDRESSES.NEXT_PUBLIC_PRICING_URL, true],
    ["the first on a paid plan, none chosen", [{ id: "a", name: "A", plan: "team" }, { id: "b", name: "B", plan: "free" }], null, ADDRESSES.NEXT_PUBLIC_PRICING_URL, false],
    ["the chosen one on the free plan", [{ id: "a", name: "A", plan: "team" }, { id: "b", name: "B", plan: "free" }], "b", ADDRESSES.NEXT_PUBLIC_PRICING_URL, true],
    ["the chosen one on a paid plan", [{ id: "a", name: "A", plan: "free" }, { id: "b", name: "B", plan: "team" }], "b", ADDRESSES.NEXT_PUBLIC_PRICING_URL, false],
    ["a chosen id that is gone", [{ id: "a", name: "A", plan: "free" }], "gone", ADDRESSES.NEXT_PUBLIC_PRICING_URL, false],
    ["the free plan without a pricing page", [{ id: "a", name: "A", plan: "free" }], null, undefined, false],
  ])("the upgrade card with %s: %s", async (_, organizations, currentOrganizationId, pricing, shown) => {
    await show({ NEXT_PUBLIC_DOCUMENTATION_URL: ADDRESSES.NEXT_PUBLIC_DOCUMENTATION_URL, ...(pricing ? { NEXT_PUBLIC_PRICING_URL: pricing } : {}) },
      { organizations, currentOrganizationId });
    const upgrade = screen.queryByText("Upgrade Now");
    expect(Boolean(upgrade)).toBe(shown);
    if (upgrade) {
      expect(upgrade.getAttribute("href")).toBe(pricing);
      expect(screen.getByText("Tinselgate Pro")).toBeTruthy();
      expect(screen.getByText("Upgrade for advanced features and priority support.")).toBeTruthy();
    }
  });
});
