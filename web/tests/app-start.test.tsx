import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fail, installShell } from "./support/fake-shell";
import { scaled } from "./support/time-scale";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  localStorage.clear();
});
afterEach(() => {
  // Unmounting stops the splash's timer before the page environment is torn down.
  cleanup();
  delete window.__MARROWDESK__;
});

async function fresh() {
  vi.resetModules();
  return {
    ...(await import("@/components/app-root")),
    ...(await import("@/lib/config/services")),
    ...(await import("@/lib/stores")),
  };
}

describe("interface start", () => {
  it("hydrates the stores from the secrets and reads the shell's service settings before the page renders", async () => {
    installShell({
      "plugin:credentials|get_all": () => ({ mcp_jwt_token: "jwt-1" }),
      "plugin:interface|settings": () => ({ supportEmail: "help@example.test", analyticsKey: "", unknownField: "x" }),
    });
    localStorage.setItem("chat_temperature", "1.5");
    const { AppRoot, serviceSettings, useStudioStore } = await fresh();
    render(<AppRoot><p>page</p></AppRoot>);
    // No tab is open yet, so the shell shows the start screen in place of the page.
    expect(await screen.findByText("No projects yet", {}, { timeout: scaled(10000) })).toBeTruthy();
    const { isHydrated, jwtToken, chatTemperature } = useStudioStore.getState();
    expect([isHydrated, jwtToken, chatTemperature, serviceSettings().supportEmail]).toEqual([true, "jwt-1", 1.5, "help@example.test"]);
    expect(serviceSettings()).not.toHaveProperty("unknownField");
  }, scaled(30000));

  it("keeps the build defaults when the shell refuses or is absent", async () => {
    installShell({ "plugin:interface|settings": fail("Shell operation not available: plugin:interface|settings") });
    let services = await fresh();
    const defaults = services.serviceSettings();
    await services.loadServiceSettings();
    expect(services.serviceSettings()).toEqual(defaults);
    expect(vi.mocked(console.warn).mock.calls.flat().join(" ")).toContain("using the build defaults");

    delete window.__MARROWDESK__;
    services = await fresh();
    await services.loadServiceSettings();
    expect(services.serviceSettings().analyticsKey).toBe("");
  });
});
