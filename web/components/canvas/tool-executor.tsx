"use client";
import { X } from "lucide-react";
import type { FormEvent } from "react";
import { CollapsibleText } from "@/components/shared/collapsible-text";
import { PreviewedJson } from "@/components/shared/previewed-text";
import { ClippedText, IconButton, classNames } from "@/components/ui";
import { WidgetRenderer } from "@/components/widgets";
import { getToolOutputTemplate } from "@/lib/widgets";
import { ExecuteButton } from "@/components/tools/execute-button";
import { FieldsForm, useFieldsForm } from "@/components/tools/fields-form";
import { isProjectTool, type ListedTool } from "@/components/tools/tool-call";
import { ToolFormFields } from "@/components/tools/tool-form-fields";
import { toolDescription } from "@/components/tools/tool-list";
import { ResultStatus, WRAPPED_TEXT, failedCallResult } from "@/components/tools/result-status";
import { CANVAS_EXECUTOR_RULES, useToolCall } from "@/components/tools/use-tool-call";
import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { errorText } from "@/lib/bridge";
import { executorWidgetData } from "./executor-widget-data";

// The side panel of a clicked tool: its form, the JSON reply and the tool's widget.
export function ToolExecutor({ tool, onClose }: { tool: ListedTool; onClose: () => void }) {
  const { allMode, activePath, fields, values, setValue, result, setResult, executing, call } = useToolCall(tool, CANVAS_EXECUTOR_RULES);
  const template = getToolOutputTemplate(tool);
  const projectTool = Boolean(tool.projectId && tool.projectName);
  const { root: formRoot } = useFieldsForm();

  const execute = async (event: FormEvent) => {
    event.preventDefault();
    const projectId = isProjectTool(tool, allMode) ? tool.projectId : activePath;
    await call({
      reply: (reply) => {
        setResult(reply);
        trackEvent(ANALYTICS_EVENTS.TOOL_EXECUTED, { tool_name: tool.name, project_id: projectId, is_all_mode: allMode, success: true });
      },
      failed: (error) => {
        const failed = failedCallResult(errorText(error));
        const message = failed.error;
        console.error("Tool execution failed:", message);
        setResult(failed);
        trackEvent(ANALYTICS_EVENTS.TOOL_EXECUTED, {
          tool_name: tool.name, project_id: projectId ?? "unknown", is_all_mode: allMode, success: false, error: message,
        });
      },
    });
  };

  return (
    <div className="fixed inset-0 z-40 flex justify-end bg-black/20" onClick={onClose} data-testid="tool-executor-backdrop">
      <aside className="flex h-full w-[32rem] max-w-full flex-col gap-4 overflow-auto bg-white p-4 shadow-xl dark:bg-zinc-950"
        onClick={(e) => e.stopPropagation()} aria-label="Tool Executor" data-testid="tool-executor">
        <header className="flex items-start gap-2">
          <div className="min-w-0 flex-1">
            <ClippedText as="h2" text={tool.name} className="text-base font-semibold" />
            <p className="text-xs text-zinc-500">Tool Executor</p>
          </div>
          <IconButton icon={X} label="Close" size="sm" onClick={onClose} />
        </header>
        <CollapsibleText text={toolDescription(tool)} fileName="tool-description.txt" className="text-sm text-zinc-500" />
        <FieldsForm root={formRoot} onSubmit={execute} className="flex flex-col gap-3"
          fields={fields.length === 0 ? <p className="text-sm text-zinc-500">No arguments required</p> : (
            <ToolFormFields fields={fields} values={values} onChange={setValue} />
          )}>
          <ExecuteButton executing={executing} />
        </FieldsForm>
        {result !== undefined && (
          <section className="flex flex-col gap-2">
            <ResultStatus result={result} className="text-sm" />
            <PreviewedJson value={result} fileName="tool-result.json">
              {(shown) => <pre className={classNames("max-h-96 overflow-auto rounded border border-zinc-500/20 p-2 text-xs", WRAPPED_TEXT)} data-testid="executor-result">{shown}</pre>}
            </PreviewedJson>
          </section>
        )}
        {template && result !== undefined && (
          <WidgetRenderer uri={template} data={executorWidgetData(result)}
            widgetsPort={projectTool ? tool.widgetsPort : undefined} projectPath={projectTool ? tool.projectPath : undefined} />
        )}
      </aside>
    </div>
  );
}
