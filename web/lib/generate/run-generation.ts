// One run of "Start" or "Retry" in the generate wizard: its own log lines, the command call, and
// the outcome. The caller holds the running flag and sets the outcome's status.
import { generateFromSpec } from "@/lib/bridge";
import { buildGenerationConfig, canGenerate, type GenerationChoices } from "./generation-config";
import { failureText } from "./failure";
import { ownLogLine, type LogLine } from "./log";
import { takenProjectFolder } from "./project-folder";

export type GenerationOutcome =
  | { status: "success"; projectPath: string; projectName: string }
  | { status: "error"; message: string };

export interface GenerationRun {
  setStatus: (status: "creating") => void;
  clearLog: () => void;
  appendLog: (line: LogLine) => void;
  generate?: typeof generateFromSpec;
}

// Undefined when the choices do not allow a run (nothing happens then).
export async function runGeneration(choices: GenerationChoices, run: GenerationRun): Promise<GenerationOutcome | undefined> {
  if (!canGenerate(choices)) return undefined;
  const generate = run.generate ?? generateFromSpec;
  run.setStatus("creating");
  run.clearLog();
  run.appendLog(ownLogLine(`Generating project "${choices.projectName}" from ${choices.spec.source} spec...`, "info"));
  run.appendLog(ownLogLine(
    `Selected ${choices.selection.length} APIs from ${choices.spec.collections.length} collections`, "info"));
  try {
    const config = buildGenerationConfig(choices);
    const taken = await takenProjectFolder(config.projectPath, config.projectName);
    if (taken) throw new Error(taken);
    const result = await generate(config);
    if (!result.success) throw new Error(result.error || "Project generation failed");
    run.appendLog(ownLogLine("Project generated successfully!", "info"));
    return { status: "success", projectPath: result.project_path ?? "", projectName: result.project_name ?? "" };
  } catch (error) {
    const message = failureText(error, "Unknown error");
    run.appendLog(ownLogLine(`Error: ${message}`, "error"));
    return { status: "error", message };
  }
}
