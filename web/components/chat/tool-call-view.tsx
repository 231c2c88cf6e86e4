"use client";
import { Wrench } from "lucide-react";
import { useState } from "react";
import { RunAsTaskButton } from "@/components/run-as-task";
import { VisibleName } from "@/components/ui";
import { useChatTabStore } from "@/lib/chat";
import type { CallView } from "./tool-call-data";
import { ToolCallWidget } from "./tool-call-widget";

const json = (value: unknown) => JSON.stringify(value ?? {}, null, 2);

export function ToolCallView({ view }: { view: CallView }) {
  const [details, setDetails] = useState(false);
  const { call, tool, widgetUri, data, taskSupport } = view;
  const chatTabId = useChatTabStore((s) => s.activeTabId) ?? undefined;
  const runAsTask = (compact: boolean) => taskSupport !== "forbidden" && (
    <RunAsTaskButton toolName={call.name} toolArguments={call.arguments} taskSupport={taskSupport}
      projectPath={tool?.projectPath} projectName={tool?.projectName} chatTabId={chatTabId} compact={compact} />
  );
  return (
    <div className="flex flex-col gap-2" data-tool-call={call.name}>
      {widgetUri && <ToolCallWidget uri={widgetUri} data={data ?? call.arguments ?? {}} tool={tool} />}
      <div className="flex items-center gap-2">
        {runAsTask(true)}
        <button type="button" onClick={() => setDetails(!details)} aria-expanded={details}
          className="flex items-center gap-1 text-xs text-muted hover:text-foreground">
          <Wrench className="h-3 w-3" aria-hidden /> View tool details
        </button>
      </div>
      {details && (
        <div className="rounded border border-foreground/10 p-2 text-xs">
          <div className="font-mono font-semibold [overflow-wrap:anywhere]"><VisibleName name={call.name} className="whitespace-pre-wrap" /></div>
          <div className="mt-1">Arguments:</div>
          <pre className="overflow-x-auto whitespace-pre-wrap">{json(call.arguments)}</pre>
          {taskSupport !== "forbidden" && (
            <div className="mt-2 flex flex-col gap-1">
              <span className="font-medium">Async Execution</span>
              {runAsTask(false)}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
