"use client";
import { useEffect, useState } from "react";
import { FolderBrowser } from "@/components/folder-browser";
import { Button, Dialog, TextField } from "@/components/ui";
import { checkSystemEnvironment, errorText, useHomeFolder, type SystemEnvironment } from "@/lib/bridge";
import {
  canCreate, createdProjectRecord, creationHeading, creationPercent, DEFAULT_TEMPLATE, runCreation, showsCreationPercent,
  type CreationPhase, type TemplateId,
} from "@/lib/generate";
import type { ProjectRecord } from "@/lib/stores";
import { EnvironmentStrip } from "./environment-strip";
import { FinishedProject, locationRow } from "./finished-project";
import { RequiredLabel, Section } from "./form-pieces";
import { RunFooter, RunPanel } from "./run-panel";
import { StepMarks, type WizardStep } from "./step-marks";
import { TemplatePicker } from "./template-picker";
import { useCliOutputLog } from "./use-cli-output-log";

export interface CreateProjectWizardProps {
  open: boolean;
  onClose: () => void;
  onProjectCreated: (record: ProjectRecord) => void;
}

// "Create MCP Project": a new framework project made by the backend, then opened.
export function CreateProjectWizard(props: CreateProjectWizardProps) {
  if (!props.open) return null;
  return <OpenWizard {...props} />;
}

interface Created {
  projectPath: string;
  projectName: string;
  nodeVersion: string | null;
}

const STEP_LABELS = ["Details", "Create", "Done"] as const;

function OpenWizard({ onClose, onProjectCreated }: CreateProjectWizardProps) {
  const [step, setStep] = useState<WizardStep>(1);
  const home = useHomeFolder();
  const [environment, setEnvironment] = useState<SystemEnvironment | null>(null);
  const [checking, setChecking] = useState(true);
  const [template, setTemplate] = useState<TemplateId>(DEFAULT_TEMPLATE);
  const [directory, setDirectory] = useState<string | null>(null);
  const [projectName, setProjectName] = useState("");
  const [author, setAuthor] = useState("");
  const [description, setDescription] = useState("");
  const [phase, setPhase] = useState<CreationPhase>("idle");
  const [created, setCreated] = useState<Created | null>(null);
  const log = useCliOutputLog();

  useEffect(() => {
    checkSystemEnvironment()
      .then(setEnvironment)
      .catch((error) => console.error("Failed to check the system environment:", errorText(error)))
      .finally(() => setChecking(false));
  }, []);

  const choices = {
    projectName, template, directory, author, description, criticalToolsOk: environment?.critical_tools_ok ?? false,
  };
  const running = phase === "creating" || phase === "verifying";

  const create = async () => {
    const outcome = await runCreation(choices, { setPhase, clearLog: log.clear, appendLog: log.append });
    if (outcome.phase !== "success") return;
    setCreated(outcome);
    setStep(3);
  };

  const openInStudio = () => {
    if (!created) return;
    onProjectCreated(createdProjectRecord(created.projectName, created.projectPath));
    onClose();
  };

  const footer = step === 1 ? (
    <>
      <Button onClick={onClose}>Cancel</Button>
      <Button variant="primary" disabled={!canCreate(choices)} onClick={() => setStep(2)}>Create Project</Button>
    </>
  ) : step === 2 ? (
    <RunFooter running={running} failed={phase === "error"} onBack={() => setStep(1)} onRun={() => void create()} />
  ) : (
    <Button onClick={onClose}>Close</Button>
  );

  return (
    <Dialog open onClose={onClose} title="Create MCP Project" size="full" closeOnBackdrop={false} footer={footer}>
      <StepMarks step={step} labels={STEP_LABELS} />
      {/* Kept while hidden: "Back" finds the folder and values as they were. */}
      <div hidden={step !== 1}>
        <div className="flex flex-col gap-5">
          <EnvironmentStrip report={environment} checking={checking} />
          <Section title="Project Template" text="Choose a starting point for your MCP server">
            <TemplatePicker value={template} onChange={setTemplate} />
          </Section>
          <Section title="Project Location" text="Select the parent directory for your project">
            <FolderBrowser mode="parent" onLocationChange={setDirectory} />
          </Section>
          <TextField label={<RequiredLabel text="Project Name" />} placeholder="my-mcp-server" value={projectName} onChange={(e) => setProjectName(e.target.value)} />
          <div className="grid grid-cols-2 gap-3">
            <TextField label="Author" placeholder="Your name" value={author} onChange={(e) => setAuthor(e.target.value)} />
            <TextField label="Description" placeholder="A Model Context Protocol server for..." value={description} onChange={(e) => setDescription(e.target.value)} />
          </div>
        </div>
      </div>
      {step === 2 && (
        <RunPanel
          heading={creationHeading(phase)}
          percent={showsCreationPercent(phase) ? creationPercent(phase) : null}
          failed={phase === "error"}
          busy={running}
          lines={log.lines}
          hint={phase === "idle" ? 'Click "Start" to begin project creation...' : null}
        />
      )}
      {step === 3 && created && (
        <FinishedProject
          rows={[
            { label: "Name", value: created.projectName },
            locationRow(created.projectPath, home),
            { label: "Node.js", value: created.nodeVersion ?? "unknown" },
          ]}
          projectPath={created.projectPath}
          onOpenInStudio={openInStudio}
        />
      )}
    </Dialog>
  );
}
