import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as bridge from "@/lib/bridge";
import { fail, installShell } from "./support/fake-shell";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("desktop bridge inside the desktop window", () => {
  it("recognises the shell by its global", () => {
    installShell({});
    expect(bridge.isDesktopShell()).toBe(true);
  });

  it("passes arguments unchanged and rejects with an Error holding the backend's text", async () => {
    const { calls } = installShell({ get_app_version: () => "3.1.3", mcp_disconnect: fail("Connection not found: c1") });
    await expect(bridge.invoke("get_app_version")).resolves.toBe("3.1.3");
    const rejection = bridge.invoke("mcp_disconnect", { connectionId: "c1" });
    await expect(rejection).rejects.toBeInstanceOf(Error);
    await expect(rejection).rejects.toThrow(/^Connection not found: c1$/);
    expect(calls[1]).toEqual(["mcp_disconnect", { connectionId: "c1" }]);
  });

  it("fills the proxy's absent headers and body", async () => {
    const { calls } = installShell({ http_proxy: () => ({ status: 204, body: "" }) });
    await expect(bridge.httpProxy("http://127.0.0.1:9/x?token=secret", "POST")).resolves.toEqual({ status: 204, body: "" });
    expect(calls[0]).toEqual(["http_proxy", { url: "http://127.0.0.1:9/x?token=secret", method: "POST", headers: {}, body: null }]);
    const logged = vi.mocked(console.log).mock.calls.flat().join(" ");
    expect(logged).not.toContain("secret");
  });

  it("turns failures into the wrappers' fallbacks or passes them on", async () => {
    installShell({});
    await expect(bridge.checkNodeJsInstalled()).resolves.toEqual({ installed: false });
    await expect(bridge.detectInstalledIDEs()).resolves.toEqual([]);
    await expect(bridge.needsNodejsDownload()).resolves.toBe(false);
    await expect(bridge.scrapeEnvVars("/p")).resolves.toEqual({});
    await expect(bridge.getNodejsSetupStatus()).resolves.toEqual({ nodejs_available: false, nodejs_source: "none", tsx_available: false });
    const prerequisites = await bridge.checkProjectPrerequisites("/p");
    expect(prerequisites.all_met).toBe(false);
    expect(prerequisites.issues).toEqual(["Failed to check prerequisites: Command check_project_prerequisites not found"]);
    const diagnostics = await bridge.runDiagnostics();
    expect(diagnostics.overall_status).toBe("Diagnostics failed: Command run_diagnostics not found");
    expect(diagnostics.network_check).toEqual({ name: "Network", passed: false, message: "Error: Command run_diagnostics not found" });
    await expect(bridge.verifyZandorProject("/p")).rejects.toThrow("Command verify_zandor_project not found");
    await expect(bridge.checkSystemEnvironment()).rejects.toThrow("Command check_system_environment not found");
    await expect(bridge.prepareDeploymentPackage("/p")).rejects.toThrow("Command prepare_deployment_package not found");
  });

  it("delivers only the payload, once per emission, until unsubscribed", async () => {
    const { emit } = installShell({});
    const handler = vi.fn();
    const unlisten = await bridge.listen("mcp-file-changed", handler);
    emit("mcp-file-changed", { projectPath: "/p" });
    emit("mcp-file-changed", { projectPath: "/p" });
    unlisten();
    emit("mcp-file-changed", { projectPath: "/p" });
    expect(handler.mock.calls).toEqual([[{ projectPath: "/p" }], [{ projectPath: "/p" }]]);
    const logged = vi.mocked(console.log).mock.calls.flat().join(" ");
    expect(logged).toContain("mcp-file-changed");
    expect(logged).not.toContain("/p");
  });

  it("never throws when a subscription fails", async () => {
    installShell({});
    vi.mocked(window.__MARROWDESK__!.listen).mockRejectedValueOnce("not allowed");
    const unlisten = await bridge.onNpmInstallProgress(() => {});
    expect(() => unlisten()).not.toThrow();
  });

  it("opens a URL by the first way that works and tries none after it", async () => {
    const { calls } = installShell({ open_external_url: fail("no handler"), "plugin:opener|open_url": () => null, "plugin:shell|open": () => null });
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await bridge.openInBrowser("mailto:team@example.org");
    expect(calls.map(([command]) => command)).toEqual(["open_external_url", "plugin:opener|open_url"]);
    expect(calls[1][1]).toEqual({ url: "mailto:team@example.org" });
    expect(open).not.toHaveBeenCalled();
  });

  it("falls back to a new page window when every way fails, and never asks the shell to open other schemes", async () => {
    const { calls } = installShell({});
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await bridge.openInBrowser("https://example.org/");
    expect(calls.map(([command, args]) => [command, args])).toEqual([
      ["open_external_url", { url: "https://example.org/" }],
      ["plugin:opener|open_url", { url: "https://example.org/" }],
      ["plugin:shell|open", { path: "https://example.org/" }],
    ]);
    expect(open).toHaveBeenCalledTimes(1);
    await bridge.openInBrowser("file:///etc/passwd");
    await bridge.openInBrowser("not a url");
    expect(calls).toHaveLength(3);
  });
});
