import { describe, expect, it, vi } from "vitest";
import * as bridge from "@/lib/bridge";

// Outside the desktop window every wrapper answers its fixed substitute or its own error.
const substitutes: Array<[string, () => Promise<unknown>, unknown]> = [
  ["checkNodeJsInstalled", () => bridge.checkNodeJsInstalled(), { installed: true, version: "browser-mode" }],
  ["checkProjectPrerequisites", () => bridge.checkProjectPrerequisites("/p"), {
    all_met: true, node_installed: true, npm_installed: true, dependencies_installed: true, tsx_available: true,
    has_oauth: false, oauth_env_configured: true, missing_env_vars: [], issues: [],
  }],
  ["detectInstalledIDEs", () => bridge.detectInstalledIDEs(), [
    { id: "vscode", name: "Visual Studio Code", installed: true, path: null },
    { id: "cursor", name: "Cursor", installed: true, path: null },
  ]],
  ["openInIDE", () => bridge.openInIDE("vscode", "/p"), undefined],
  ["verifyZandorProject", () => bridge.verifyZandorProject("/p"), true],
  ["getNodejsSetupStatus", () => bridge.getNodejsSetupStatus(), {
    nodejs_available: true, nodejs_source: "system", nodejs_version: "browser-mode", tsx_available: true,
  }],
  ["needsNodejsDownload", () => bridge.needsNodejsDownload(), false],
  ["scrapeEnvVars", () => bridge.scrapeEnvVars("/p"), {}],
];

const errors: Array<[string, () => Promise<unknown>, string | RegExp]> = [
  ["createZandorProject", () => bridge.createZandorProject("demo", "starter", "/p"), "Project creation is only available in the desktop app"],
  ["installProjectDependenciesStreaming", () => bridge.installProjectDependenciesStreaming("/p"), "Dependency installation is only available in the desktop app"],
  ["generateFromSpec", () => bridge.generateFromSpec({}), "Project generation from spec is only available in the desktop app"],
  ["httpProxy", () => bridge.httpProxy("http://127.0.0.1:1/", "GET"), /HTTP proxy.*desktop app/],
  ["downloadNodejs", () => bridge.downloadNodejs(), "Node.js download is only available in desktop app"],
  ["installProjectDependencies", () => bridge.installProjectDependencies("/p"), "Dependency installation is only available in desktop app"],
  ["prepareDeploymentPackage", () => bridge.prepareDeploymentPackage("/p"), "Deployment package preparation is only available in the desktop app"],
  ["invoke", () => bridge.invoke("get_app_version"), /not running in the desktop shell/],
];

describe("desktop bridge in a plain browser", () => {
  it("is not the desktop shell", () => {
    expect(bridge.isDesktopShell()).toBe(false);
  });

  it.each(substitutes)("%s answers its browser-mode substitute", async (_name, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
  });

  it.each(errors)("%s fails with its browser-mode error", async (_name, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });

  it("reports every tool installed except uv and no editor version for the system check", async () => {
    const env = await bridge.checkSystemEnvironment();
    expect(env.overall_status).toBe("Browser mode");
    expect(env.critical_tools_ok).toBe(true);
    expect(env.nodejs).toEqual({ name: "Node.js", installed: true, version: "browser-mode", path: null, critical: true });
    expect(env.python3).toEqual({ name: "Python3", installed: true, version: "browser-mode", path: null, critical: false });
    expect(env.uv).toEqual({ name: "uv", installed: false, version: null, path: null, critical: false });
    expect([env.vscode.name, env.cursor.name, env.antigravity.name]).toEqual(["VS Code", "Cursor", "Antigravity"]);
    expect([env.vscode, env.cursor, env.antigravity].every((t) => t.installed && t.version === null && !t.critical)).toBe(true);
    expect([env.npm.name, env.npx.name]).toEqual(["npm", "npx"]);
  });

  it("skips diagnostics with four passed checks", async () => {
    const result = await bridge.runDiagnostics();
    expect(result.overall_status).toBe("Browser mode - all checks skipped");
    expect([result.nodejs_check, result.npm_check, result.tsx_check, result.network_check]).toEqual(
      ["Node.js", "npm", "tsx", "Network"].map((name) => ({ name, passed: true, message: "Browser mode" })));
  });

  it("skips listeners with an unsubscribe function that does nothing", async () => {
    const handler = vi.fn();
    const unlisten = await bridge.onCliOutput(handler);
    expect(() => unlisten()).not.toThrow();
    expect(handler).not.toHaveBeenCalled();
  });

  it("opens links in a new page window and refuses other schemes", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await bridge.openInBrowser("https://example.org/docs");
    await bridge.openInBrowser("file:///etc/passwd");
    await bridge.openInBrowser("javascript:alert(1)");
    expect(open).toHaveBeenCalledTimes(1);
    expect(open.mock.calls[0][0]).toBe("https://example.org/docs");
    expect(error).toHaveBeenCalledTimes(2);
  });
});
