"use client";
import { useRef, useState } from "react";
import { flushSync } from "react-dom";
import { FolderBrowser } from "@/components/folder-browser";
import { Button, Dialog, TextField } from "@/components/ui";
import { useHomeFolder } from "@/lib/bridge";
import {
  canGenerate, createdProjectRecord, generationProgress, generationStatusMessage, initialFeatures, oneLineText,
  projectNameFromTitle, runGeneration, selectAll, type GenerationChoices, type GenerationStatus, type Selection,
} from "@/lib/generate";
import type { ParsedSpec } from "@/lib/spec-import";
import type { ProjectRecord } from "@/lib/stores";
import { ApiSelection } from "./api-selection";
import { FinishedProject, locationRow } from "./finished-project";
import { RequiredLabel, Section } from "./form-pieces";
import { GenerationFeatureChoices } from "./generation-features";
import { RunFooter, RunPanel } from "./run-panel";
import { StepMarks, type WizardStep } from "./step-marks";
import { useCliOutputLog } from "./use-cli-output-log";

export interface GenerateWizardProps {
  spec: ParsedSpec;
  onClose: () => void;
  onProjectCreated: (record: ProjectRecord) => void;
}

const STEP_LABELS = ["Configure", "Generate", "Done"] as const;

// "Generate from API Spec": the chosen operations of a parsed document become a project's tools.
// The opener gives every document a wizard of its own (fresh state).
export function GenerateWizard({ spec, onClose, onProjectCreated }: GenerateWizardProps) {
  const [step, setStep] = useState<WizardStep>(1);
  const home = useHomeFolder();
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set(spec.collections.map((c) => c.id)));
  const [selection, setSelection] = useState<Selection>(() => selectAll(spec));
  const [projectName, setProjectName] = useState(() => projectNameFromTitle(spec.title));
  const [author, setAuthor] = useState("");
  // The field shows the description as it will be sent: on one line.
  const [description, setDescription] = useState(() => oneLineText(spec.description ?? ""));
  const [location, setLocation] = useState<string | null>(null);
  const [features, setFeatures] = useState(() => initialFeatures(spec));
  const [status, setStatus] = useState<GenerationStatus>("idle");
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<{ path: string; name: string } | null>(null);
  const runningNow = useRef(false);
  const log = useCliOutputLog();

  const choices: GenerationChoices = { spec, selection, projectName, location, author, description, features };

  const generate = async () => {
    if (runningNow.current) return;
    runningNow.current = true;
    setRunning(true);
    try {
      const outcome = await runGeneration(choices, { setStatus, clearLog: log.clear, appendLog: log.append });
      if (!outcome) return;
      if (outcome.status === "success") {
        // The finished log and the full bar are drawn once before step 3 replaces them.
        flushSync(() => {
          setResult({ path: outcome.projectPath, name: outcome.projectName });
          setStatus("success");
        });
        setStep(3);
      } else {
        setStatus("error");
      }
    } finally {
      runningNow.current = false;
      setRunning(false);
    }
  };

  const openInStudio = () => {
    if (!result?.path || !result.name) return;
    onProjectCreated(createdProjectRecord(result.name, result.path));
    onClose();
  };

  const footer = step === 1 ? (
    <>
      <Button onClick={onClose}>Cancel</Button>
      <Button variant="primary" disabled={!canGenerate(choices)} onClick={() => setStep(2)}>Generate Project</Button>
    </>
  ) : step === 2 ? (
    <RunFooter running={running} failed={status === "error"} onBack={() => setStep(1)} onRun={() => void generate()} />
  ) : (
    <Button onClick={onClose}>Close</Button>
  );

  return (
    <Dialog
      open
      onClose={onClose}
      title="Generate from API Spec"
      subtitle={`${spec.title} • ${spec.source}`}
      size="full"
      closeOnBackdrop={false}
      footer={footer}
    >
      <StepMarks step={step} labels={STEP_LABELS} />
      {/* Kept while hidden: "Back" finds the folder and choices as they were. */}
      <div hidden={step !== 1}>
        <div className="grid gap-6 lg:grid-cols-2">
          <div className="flex flex-col gap-5">
            <ApiSelection spec={spec} selection={selection} onSelectionChange={setSelection} expanded={expanded} onExpandedChange={setExpanded} />
            <TextField label={<RequiredLabel text="Project Name" />} placeholder="my-api-mcp" value={projectName} onChange={(e) => setProjectName(e.target.value)} />
            <TextField label="Author" placeholder="Your name" value={author} onChange={(e) => setAuthor(e.target.value)} />
            <TextField label="Description" placeholder="MCP server for..." value={description} onChange={(e) => setDescription(oneLineText(e.target.value))} />
          </div>
          <div className="flex flex-col gap-5">
            <Section title="Project Location" text="Select the parent directory for your project">
              <FolderBrowser mode="parent" onLocationChange={setLocation} />
            </Section>
            <GenerationFeatureChoices features={features} onChange={setFeatures} />
          </div>
        </div>
      </div>
      {step === 2 && (
        <RunPanel
          heading={status === "error" ? "Generation Failed" : "Generating Project"}
          percent={generationProgress(status, log.lines)}
          failed={status === "error"}
          busy={status !== "error" && status !== "idle"}
          message={generationStatusMessage(status, log.lines)}
          lines={log.lines}
          hint={log.lines.length === 0 && !running ? 'Click "Start" to begin project generation...' : null}
        />
      )}
      {step === 3 && result && (
        <FinishedProject
          rows={[{ label: "Name", value: result.name }, locationRow(result.path, home), { label: "APIs", value: `${selection.length} tools generated` }]}
          projectPath={result.path}
          onOpenInStudio={openInStudio}
        />
      )}
    </Dialog>
  );
}
