// One wrapper per backend command a screen needs, each with its browser-mode answer and its
// fallback when the command fails inside the desktop window.
import { BRIDGE_TAG, errorText, invoke, isDesktopShell } from "./shell";
import type {
  Diagnostics, DirectoryListing, GenerationResult, InstalledIde, NodeJsStatus, NodejsSetupStatus, ProjectCreationResult,
  ProjectPrerequisites, ProxyResponse, SystemEnvironment, ToolRecord,
} from "./types";

const PROXY_TAG = "[HTTP Proxy]";

// Calls the command and passes a failure on after logging it.
async function invokeLogged<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    console.error(BRIDGE_TAG, `${command} failed:`, errorText(error));
    throw error;
  }
}

// Calls the command and answers the fallback, logged, when it fails.
async function invokeOr<T>(command: string, args: Record<string, unknown> | undefined, fallback: (error: string) => T): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    console.error(BRIDGE_TAG, `${command} failed:`, errorText(error));
    return fallback(errorText(error));
  }
}

export async function checkNodeJsInstalled(): Promise<NodeJsStatus> {
  if (!isDesktopShell()) return { installed: true, version: "browser-mode" };
  return invokeOr<NodeJsStatus>("check_nodejs_installed", undefined, () => ({ installed: false }));
}

export async function checkProjectPrerequisites(path: string): Promise<ProjectPrerequisites> {
  if (!isDesktopShell()) {
    return {
      all_met: true, node_installed: true, npm_installed: true, dependencies_installed: true, tsx_available: true,
      has_oauth: false, oauth_env_configured: true, missing_env_vars: [], issues: [],
    };
  }
  return invokeOr<ProjectPrerequisites>("check_project_prerequisites", { path }, (error) => ({
    all_met: false, node_installed: false, npm_installed: false, dependencies_installed: false, tsx_available: false,
    has_oauth: false, oauth_env_configured: false, missing_env_vars: [],
    issues: [`Failed to check prerequisites: ${error}`],
  }));
}

function browserTool(name: string, installed: boolean, version: string | null, critical: boolean): ToolRecord {
  return { name, installed, version, path: null, critical };
}

export async function checkSystemEnvironment(): Promise<SystemEnvironment> {
  if (!isDesktopShell()) {
    return {
      nodejs: browserTool("Node.js", true, "browser-mode", true),
      npm: browserTool("npm", true, "browser-mode", true),
      npx: browserTool("npx", true, "browser-mode", true),
      python3: browserTool("Python3", true, "browser-mode", false),
      uv: browserTool("uv", false, null, false),
      vscode: browserTool("VS Code", true, null, false),
      cursor: browserTool("Cursor", true, null, false),
      antigravity: browserTool("Antigravity", true, null, false),
      overall_status: "Browser mode",
      critical_tools_ok: true,
    };
  }
  return invokeLogged<SystemEnvironment>("check_system_environment");
}

export async function detectInstalledIDEs(): Promise<InstalledIde[]> {
  if (!isDesktopShell()) {
    return [
      { id: "vscode", name: "Visual Studio Code", installed: true, path: null },
      { id: "cursor", name: "Cursor", installed: true, path: null },
    ];
  }
  return invokeOr<InstalledIde[]>("detect_installed_ides", undefined, () => []);
}

export async function openInIDE(ide: string, projectPath: string): Promise<void> {
  if (!isDesktopShell()) {
    console.log(BRIDGE_TAG, "Not in the desktop shell, cannot open an editor");
    return;
  }
  await invokeLogged<void>("open_in_ide", { ide, projectPath });
}

// Opens the folder in the system's file manager, or a terminal in it.
export async function openInFinder(path: string): Promise<void> {
  if (!isDesktopShell()) {
    console.log(BRIDGE_TAG, "Not in the desktop shell, cannot open a file manager");
    return;
  }
  await invokeLogged<void>("open_in_finder", { path });
}

export async function openInTerminal(path: string): Promise<void> {
  if (!isDesktopShell()) {
    console.log(BRIDGE_TAG, "Not in the desktop shell, cannot open a terminal");
    return;
  }
  await invokeLogged<void>("open_in_terminal", { path });
}

export async function createZandorProject(
  projectName: string, template: string, directory: string, author?: string, description?: string,
): Promise<ProjectCreationResult> {
  if (!isDesktopShell()) throw new Error("Project creation is only available in the desktop app");
  return invokeLogged<ProjectCreationResult>("create_zandor_project", { projectName, template, directory, author, description });
}

export async function installProjectDependenciesStreaming(projectPath: string): Promise<void> {
  if (!isDesktopShell()) throw new Error("Dependency installation is only available in the desktop app");
  await invokeLogged<unknown>("install_project_dependencies_streaming", { projectPath });
}

export async function verifyZandorProject(projectPath: string): Promise<boolean> {
  if (!isDesktopShell()) return true;
  return invokeLogged<boolean>("verify_zandor_project", { projectPath });
}

export async function generateFromSpec(config: unknown): Promise<GenerationResult> {
  if (!isDesktopShell()) throw new Error("Project generation from spec is only available in the desktop app");
  return invokeLogged<GenerationResult>("generate_from_spec", { config });
}

// The address without its query or fragment, which may carry credentials.
function loggableUrl(url: string): string {
  try {
    const parsed = new URL(url);
    return `${parsed.origin}${parsed.pathname}`;
  } catch {
    return "(invalid URL)";
  }
}

export async function httpProxy(
  url: string, method: string, headers?: Record<string, string>, body?: string | null,
): Promise<ProxyResponse> {
  if (!isDesktopShell()) throw new Error("The HTTP proxy is only available in the desktop app");
  console.log(PROXY_TAG, `${method} ${loggableUrl(url)}`);
  try {
    const response = await invoke<ProxyResponse>("http_proxy", { url, method, headers: headers ?? {}, body: body ?? null });
    console.log(PROXY_TAG, `Response status ${response.status}`);
    return response;
  } catch (error) {
    console.error(PROXY_TAG, "Request failed:", errorText(error));
    throw error;
  }
}

export async function getNodejsSetupStatus(): Promise<NodejsSetupStatus> {
  if (!isDesktopShell()) {
    return { nodejs_available: true, nodejs_source: "system", nodejs_version: "browser-mode", tsx_available: true };
  }
  return invokeOr<NodejsSetupStatus>("get_nodejs_setup_status", undefined, () => ({
    nodejs_available: false, nodejs_source: "none", tsx_available: false,
  }));
}

export async function needsNodejsDownload(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return invokeOr<boolean>("needs_nodejs_download", undefined, () => false);
}

export async function downloadNodejs(): Promise<void> {
  if (!isDesktopShell()) throw new Error("Node.js download is only available in desktop app");
  await invoke<unknown>("download_nodejs");
}

export async function installProjectDependencies(path: string): Promise<void> {
  if (!isDesktopShell()) throw new Error("Dependency installation is only available in desktop app");
  await invoke<unknown>("install_project_dependencies", { path });
}

function diagnostics(passed: boolean, message: string, overall: string): Diagnostics {
  const check = (name: string) => ({ name, passed, message });
  return {
    nodejs_check: check("Node.js"),
    npm_check: check("npm"),
    tsx_check: check("tsx"),
    network_check: check("Network"),
    overall_status: overall,
  };
}

export async function runDiagnostics(): Promise<Diagnostics> {
  if (!isDesktopShell()) return diagnostics(true, "Browser mode", "Browser mode - all checks skipped");
  return invokeOr<Diagnostics>("run_diagnostics", undefined, (error) =>
    diagnostics(false, `Error: ${error}`, `Diagnostics failed: ${error}`));
}

export async function scrapeEnvVars(projectPath: string): Promise<Record<string, string>> {
  if (!isDesktopShell()) return {};
  return invokeOr<Record<string, string>>("scrape_env_vars", { projectPath }, () => ({}));
}

export async function prepareDeploymentPackage(projectPath: string): Promise<string> {
  if (!isDesktopShell()) throw new Error("Deployment package preparation is only available in the desktop app");
  return invoke<string>("prepare_deployment_package", { projectPath });
}

// Folder browsing, for the folder browser of the add-server dialog and the wizards (desktop only:
// outside the window these fail as `invoke` does).
export async function getHomeDir(): Promise<string> {
  return invokeLogged<string>("get_home_dir");
}

export async function browseDirectory(path: string): Promise<DirectoryListing> {
  return invokeLogged<DirectoryListing>("browse_directory", { path });
}

const NOTHING_AT_PATH = "Directory does not exist: ";

// A folder's listing, or null when nothing is at `path` (outside the desktop app too): the wizards
// ask it of a new project's folder, which is expected to be missing, so that is not logged.
export async function listFolderIfPresent(path: string): Promise<DirectoryListing | null> {
  if (!isDesktopShell()) return null;
  try {
    return await invoke<DirectoryListing>("browse_directory", { path });
  } catch (error) {
    if (errorText(error).startsWith(NOTHING_AT_PATH)) return null;
    throw error;
  }
}
