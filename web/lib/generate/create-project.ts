// The create-project wizard's logic: templates, phases and one run of "Start" or "Retry".
import { createZandorProject, verifyZandorProject } from "@/lib/bridge";
import { optionalText } from "./generation-config";
import { failureText } from "./failure";
import { ownLogLine, type LogLine } from "./log";
import { takenProjectFolder } from "./project-folder";

export const PROJECT_TEMPLATES = [
  { id: "basic", name: "Basic", description: "Minimal MCP server with default setup" },
  { id: "starter", name: "Starter", description: "Simple calculator for learning MCP basics" },
  { id: "full-featured", name: "OAuth", description: "Flight booking with OAuth 2.1 authentication" },
] as const;

export type TemplateId = (typeof PROJECT_TEMPLATES)[number]["id"];
export const DEFAULT_TEMPLATE: TemplateId = "basic";

export type CreationPhase = "idle" | "creating" | "verifying" | "success" | "error";

const PHASES: Record<CreationPhase, { heading: string; percent: number }> = {
  idle: { heading: "Ready to create", percent: 0 },
  creating: { heading: "Creating project...", percent: 25 },
  verifying: { heading: "Verifying project...", percent: 85 },
  success: { heading: "Project created successfully!", percent: 100 },
  error: { heading: "Project creation failed", percent: 0 },
};

export function creationHeading(phase: CreationPhase): string {
  return PHASES[phase].heading;
}

export function creationPercent(phase: CreationPhase): number {
  return PHASES[phase].percent;
}

// Idle and failed runs show no percentage text.
export function showsCreationPercent(phase: CreationPhase): boolean {
  return phase !== "idle" && phase !== "error";
}

export interface CreationChoices {
  projectName: string;
  template: TemplateId;
  directory: string | null;
  author: string;
  description: string;
  criticalToolsOk: boolean;
}

export function canCreate(choices: Pick<CreationChoices, "projectName" | "directory" | "criticalToolsOk">): boolean {
  return choices.criticalToolsOk && choices.projectName.trim() !== "" && Boolean(choices.directory);
}

// The command's arguments: blank author and description are left out, so the backend's own
// defaults apply.
export function createProjectArguments(choices: CreationChoices) {
  return {
    projectName: choices.projectName.trim(),
    template: choices.template,
    directory: choices.directory ?? "",
    author: optionalText(choices.author),
    description: optionalText(choices.description),
  };
}

export type CreationOutcome =
  | { phase: "success"; projectPath: string; projectName: string; nodeVersion: string | null }
  | { phase: "error"; message: string };

export interface CreationRun {
  setPhase: (phase: CreationPhase) => void;
  clearLog: () => void;
  appendLog: (line: LogLine) => void;
  create?: typeof createZandorProject;
  verify?: typeof verifyZandorProject;
}

export async function runCreation(choices: CreationChoices, run: CreationRun): Promise<CreationOutcome> {
  const create = run.create ?? createZandorProject;
  const verify = run.verify ?? verifyZandorProject;
  const args = createProjectArguments(choices);
  run.setPhase("creating");
  run.clearLog();
  run.appendLog(ownLogLine(`Creating project "${args.projectName}" with template "${args.template}"...`, "info"));
  try {
    const taken = await takenProjectFolder(args.directory, args.projectName);
    if (taken) throw new Error(taken);
    const result = await create(args.projectName, args.template, args.directory, args.author, args.description);
    if (!result.success) throw new Error(result.error || "Project creation failed");
    const projectPath = result.project_path ?? "";
    run.setPhase("verifying");
    run.appendLog(ownLogLine("Verifying project...", "info"));
    await verify(projectPath);
    run.setPhase("success");
    run.appendLog(ownLogLine("Project created and verified successfully!", "info"));
    return { phase: "success", projectPath, projectName: result.project_name ?? "", nodeVersion: result.node_version ?? null };
  } catch (error) {
    const message = failureText(error, "Unknown error");
    run.setPhase("error");
    run.appendLog(ownLogLine(`Error: ${message}`, "error"));
    return { phase: "error", message };
  }
}
