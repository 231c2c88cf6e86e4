"use client";
import { Play } from "lucide-react";
import { Badge, Button, classNames, TextField, TitledName, VisibleName } from "@/components/ui";
import { placeholderFor } from "../shared/placeholder";
import { canRun, promptArguments, type Prompt } from "./prompt-rules";

interface PromptRowProps {
  prompt: Prompt;
  selected: boolean;
  expanded: boolean;
  executing: boolean;
  values: Record<string, string>;
  onValueChange: (name: string, value: string) => void;
  onClick: () => void;
  onRun: () => void;
}

function RunButton({ disabled, executing, onRun }: { disabled: boolean; executing: boolean; onRun: () => void }) {
  return (
    <Button variant="primary" size="sm" icon={Play} disabled={disabled} onClick={onRun} className="w-full">
      {executing ? "Executing..." : "Run Prompt"}
    </Button>
  );
}

// A prompt of the list; a prompt with arguments opens its fields below it.
export function PromptRow({ prompt, selected, expanded, executing, values, onValueChange, onClick, onRun }: PromptRowProps) {
  const args = promptArguments(prompt);
  return (
    <div data-testid="prompt-row" className={classNames("rounded-md border", selected ? "border-accent bg-accent/5" : "border-transparent")}>
      <button type="button" onClick={onClick} aria-expanded={args.length > 0 ? expanded : undefined} className="w-full px-3 py-2 text-left hover:bg-foreground/5">
        <TitledName as="p" title={prompt.title} name={prompt.name} className="text-sm font-medium" />
        <p className="flex items-center gap-2 text-xs text-muted">
          <span>args • {args.length}</span>
          {prompt.projectName && prompt.projectId && <Badge tone="accent">{prompt.projectName}</Badge>}
        </p>
      </button>
      {args.length > 0 && expanded && (
        <div className="space-y-3 px-3 pb-3">
          <p className="text-xs font-semibold uppercase text-muted">Configuration</p>
          {args.map((arg) => (
            <TextField
              key={arg.name}
              label={<><VisibleName name={arg.name} />{arg.required ? " *" : ""}</>}
              placeholder={arg.description || placeholderFor(arg.name)}
              value={values[arg.name] ?? ""}
              onChange={(e) => onValueChange(arg.name, e.target.value)}
            />
          ))}
          <RunButton executing={executing} disabled={executing || !canRun(prompt, values)} onRun={onRun} />
        </div>
      )}
      {args.length === 0 && selected && (
        <div className="px-3 pb-3">
          <RunButton executing={executing} disabled={executing} onRun={onRun} />
        </div>
      )}
    </div>
  );
}
