"use client";
import { ArrowLeft } from "lucide-react";
import { useRef, useState, type FormEvent } from "react";
import { ScopeStepUpNotice } from "@/components/auth/scope-step-up-notice";
import { SignInAgainNotice } from "@/components/auth/sign-in-again-notice";
import { RunAsTaskButton } from "@/components/run-as-task";
import { CollapsibleText } from "@/components/shared/collapsible-text";
import { ClippedText, IconButton, classNames } from "@/components/ui";
import { getToolOutputTemplate, getToolTaskSupport, toolHasWidget } from "@/lib/widgets";
import { errorText } from "@/lib/bridge";
import { ExecuteButton } from "./execute-button";
import { FieldsForm, useFieldsForm } from "./fields-form";
import { useToolViewField, type ToolViewRecord } from "./kept-tool-view";
import { usePaneDivider } from "./pane-divider";
import { previewData } from "./preview-data";
import { ResultBox } from "./result-box";
import { failedCallResult } from "./result-status";
import { callingTabId, isProjectTool, type ListedTool } from "./tool-call";
import { ToolFormFields } from "./tool-form-fields";
import { toolDescription } from "./tool-list";
import { useToolCall } from "./use-tool-call";
import { NoWidgetNote, PreviewControls, WidgetPreview, type PreviewSize } from "./widget-preview";

export interface ToolViewProps {
  // What the view shows: its tool, values, call and result.
  view: ToolViewRecord;
  previewSize: PreviewSize;
  onPreviewSize: (size: PreviewSize) => void;
  onBack: () => void;
}

// One tool: its form, the call and its result on the left, the widget preview on the right; a
// tool without a widget gives the form and the result the whole width.
export function ToolView({ view: record, previewSize, onPreviewSize, onBack }: ToolViewProps) {
  const { tool } = record;
  const { allMode, activePath, fields, values, setValue, args, sendable, result, setResult, executing, call } = useToolCall(tool, undefined, record);
  const [durationMs, setDurationMs] = useToolViewField(record, "durationMs");
  const [resultShown, setResultShown] = useState(true);
  const [dataVersion, setDataVersion] = useToolViewField(record, "dataVersion");
  const view = useRef<HTMLDivElement>(null);
  const { root: formRoot, fieldsValid } = useFieldsForm();
  const { leftWidth, dragging, startDragging } = usePaneDivider(view);

  const taskSupport = getToolTaskSupport(tool);
  const template = getToolOutputTemplate(tool);
  const widget = toolHasWidget(tool) ? template : undefined;
  const projectTool = isProjectTool(tool, allMode);
  // The form's own validation (required fields, bounds, JSON that does not read) comes first.
  const formValid = fieldsValid;

  const execute = async (event: FormEvent) => {
    event.preventDefault();
    if (!sendable) {
      formValid();
      return;
    }
    setResult(undefined);
    setDurationMs(null);
    setResultShown(true);
    const started = performance.now();
    await call({
      reply: (reply) => {
        setDurationMs(Math.round(performance.now() - started));
        setResult(reply);
        setDataVersion((v) => v + 1);
      },
      failed: (error) => {
        const message = errorText(error);
        console.error("Tool execution failed:", message);
        setDurationMs(Math.round(performance.now() - started));
        setResult(failedCallResult(message));
      },
    });
  };

  return (
    <div className="flex h-screen flex-col" data-testid="tool-view">
      <header className="flex items-center gap-3 border-b border-foreground/10 px-4 py-3">
        <IconButton icon={ArrowLeft} label="Back" size="sm" className="shrink-0" onClick={onBack} />
        <ClippedText as="h1" text={tool.name} className="flex-1 text-lg font-semibold" data-testid="tool-name" />
        <div className="ml-auto flex shrink-0 items-center gap-4">
          {widget ? <PreviewControls size={previewSize} onChange={onPreviewSize} /> : <NoWidgetNote />}
          <button type="button" className="text-sm text-muted hover:text-foreground" onClick={onBack}>← Back to Tools</button>
        </div>
      </header>
      <div ref={view} className={classNames("flex min-h-0 flex-1", dragging && "select-none")}>
        <section className={classNames("flex min-w-0 flex-col gap-4 overflow-auto p-4", !widget && "flex-1")} style={widget ? { width: `${leftWidth}%` } : undefined}
          data-testid="tool-left-pane">
          <CollapsibleText text={toolDescription(tool)} fileName="tool-description.txt" className="text-sm text-muted" />
          <FieldsForm root={formRoot} onSubmit={execute} className="flex flex-col gap-4" data-testid="tool-form"
            fields={<ToolFormFields fields={fields} values={values} onChange={setValue} />}>
            {result !== undefined && resultShown && <ResultBox result={result} durationMs={durationMs} onDismiss={() => setResultShown(false)} />}
            <ScopeStepUpNotice tabId={callingTabId(tool, allMode)} />
            <SignInAgainNotice tabId={callingTabId(tool, allMode)} />
            <div className="flex flex-col gap-3">
              {taskSupport !== "forbidden" && (
                <div className="flex flex-col gap-1.5">
                  <span className="text-xs font-medium text-muted">Async Execution</span>
                  <RunAsTaskButton toolName={tool.name} toolArguments={args} taskSupport={taskSupport} canStart={formValid}
                    projectPath={projectTool ? tool.projectPath ?? tool.projectId : undefined} projectName={projectTool ? tool.projectName : undefined} />
                </div>
              )}
              {taskSupport !== "required" && (
                <ExecuteButton executing={executing} />
              )}
            </div>
          </FieldsForm>
        </section>
        {widget && (
          <>
            <div role="separator" aria-orientation="vertical" aria-label="Resize panes" data-testid="pane-divider"
              onMouseDown={(e) => { e.preventDefault(); startDragging(); }}
              className="w-1 shrink-0 cursor-col-resize bg-foreground/10 hover:bg-accent/50" />
            <section className={classNames("min-w-0 flex-1 overflow-auto", dragging && "pointer-events-none")} data-testid="tool-right-pane">
              <WidgetPreview template={widget} data={previewData(tool, result)} size={previewSize}
                widgetsPort={projectTool ? tool.widgetsPort : undefined} projectPath={projectTool ? tool.projectPath : activePath} dataVersion={dataVersion} />
            </section>
          </>
        )}
      </div>
    </div>
  );
}
