// Records the backend's commands answer, as the interface reads them.

export interface NodeJsStatus {
  installed: boolean;
  bundled?: boolean;
  version?: string | null;
  npm_version?: string | null;
  path?: string | null;
}

export interface ProjectPrerequisites {
  all_met: boolean;
  node_installed: boolean;
  npm_installed: boolean;
  dependencies_installed: boolean;
  tsx_available: boolean;
  has_oauth: boolean;
  oauth_env_configured: boolean;
  missing_env_vars: string[];
  issues: string[];
}

export interface ToolRecord {
  name: string;
  installed: boolean;
  version: string | null;
  path: string | null;
  critical: boolean;
}

export interface SystemEnvironment {
  nodejs: ToolRecord;
  npm: ToolRecord;
  npx: ToolRecord;
  python3: ToolRecord;
  uv: ToolRecord;
  vscode: ToolRecord;
  cursor: ToolRecord;
  antigravity: ToolRecord;
  overall_status: string;
  critical_tools_ok: boolean;
}

export interface InstalledIde {
  id: string;
  name: string;
  installed: boolean;
  path: string | null;
}

export interface ProjectCreationResult {
  success: boolean;
  error: string | null;
  project_path?: string | null;
  project_name?: string | null;
  node_version?: string | null;
}

export interface GenerationResult {
  success: boolean;
  error: string | null;
  project_path?: string | null;
  project_name?: string | null;
}

export interface ProxyResponse {
  status: number;
  body: string;
}

export interface NodejsSetupStatus {
  nodejs_available: boolean;
  nodejs_source: string;
  nodejs_version?: string | null;
  tsx_available: boolean;
  cache_path?: string | null;
}

export interface DiagnosticCheck {
  name: string;
  passed: boolean;
  message: string;
  details?: string | null;
}

export interface Diagnostics {
  nodejs_check: DiagnosticCheck;
  npm_check: DiagnosticCheck;
  tsx_check: DiagnosticCheck;
  network_check: DiagnosticCheck;
  overall_status: string;
}

export interface CliOutputPayload {
  line: string;
  stream_type: string;
  timestamp: number;
}

export interface ProgressPayload {
  stage: string;
  progress: number;
  message: string;
}

export interface DirectoryEntry {
  name: string;
  path: string;
  is_dir: boolean;
  is_zandor_project: boolean;
}

export interface DirectoryListing {
  current_path: string;
  parent_path: string | null;
  contents: DirectoryEntry[];
}
