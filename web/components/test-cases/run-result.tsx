"use client";
import { Check, TriangleAlert } from "lucide-react";
import { useMemo, useState } from "react";
import { PreviewedText } from "@/components/shared/previewed-text";
import { callView } from "@/components/chat/tool-call-data";
import { ToolCallWidget } from "@/components/chat/tool-call-widget";
import { MarkdownView } from "@/components/markdown";
import { StatusLine, WRAPPED_TEXT } from "@/components/tools/result-status";
import { Spinner, VisibleName } from "@/components/ui";
import type { ChatTool, ToolCallRecord } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { formatDuration, type RunMessage, type TestCase } from "@/lib/test-cases";

const PILL = { passed: "bg-green-500/15 text-green-500", failed: "bg-red-500/15 text-red-500", error: "bg-amber-500/15 text-amber-500" };

const SHOW_WIDGETS = { widgets: true, text: true };

// The text a failed call left in the log: its tool message, else its result's text.
function failureText(call: ToolCallRecord, log: RunMessage[]): string | undefined {
  const message = log.find((m) => m.role === "tool" && m.toolCallId === call.id);
  if (message?.content) return message.content;
  const result = call.result as { content?: unknown } | undefined;
  return typeof result?.content === "string" ? result.content : undefined;
}

function FormattedLog({ log, expected }: { log: RunMessage[]; expected: string[] }) {
  const tools = useStudioStore((s) => s.tools) as ChatTool[];
  return (
    <div className="flex flex-col gap-2">
      {log.filter((m) => m.role !== "tool").map((m, i) =>
        m.role === "user" ? (
          <p key={i} className="self-end rounded bg-accent/15 px-3 py-2 text-sm">{m.content}</p>
        ) : (
          <div key={i} className="flex flex-col gap-1">
            <div className="flex flex-wrap gap-1">
              {(m.toolCalls ?? []).map((call) => (
                <span key={call.id} className="inline-flex items-center gap-1 rounded bg-foreground/10 px-2 py-0.5 text-xs">
                  <VisibleName name={call.name} />
                  {expected.includes(call.name) && <Check aria-label="Expected call" className="h-3 w-3 text-green-500" />}
                  {expected.length > 0 && !expected.includes(call.name) && <TriangleAlert aria-label="Unexpected call" className="h-3 w-3 text-amber-500" />}
                </span>
              ))}
            </div>
            {(m.toolCalls ?? []).filter((call) => call.isError).map((call) => (
              <div key={call.id} className="rounded border border-red-500/30 px-2 py-1 text-xs" data-testid="failed-call">
                <VisibleName name={call.name} className="font-medium" />
                <StatusLine failed reason={failureText(call, log)} />
              </div>
            ))}
            {(m.toolCalls ?? []).map((call) => {
              const view = callView(call, tools, SHOW_WIDGETS);
              return view.widgetUri && <ToolCallWidget key={call.id} uri={view.widgetUri} data={view.data} tool={view.tool} />;
            })}
            <PreviewedText text={m.content ?? ""} fileName="test-run-message.txt">{(shown) => <MarkdownView content={shown} />}</PreviewedText>
          </div>
        ),
      )}
    </div>
  );
}

export function RawLog({ log }: { log: RunMessage[] }) {
  const json = useMemo(() => JSON.stringify(log, null, 2), [log]);
  return (
    <PreviewedText text={json} fileName="test-run.json" type="application/json">
      {(shown) => <pre className={`overflow-auto text-xs ${WRAPPED_TEXT}`}>{shown}</pre>}
    </PreviewedText>
  );
}

export function RunResult({ testCase, modelName }: { testCase: TestCase; modelName: string }) {
  const [raw, setRaw] = useState(false);
  if (testCase.status === "running") return <p className="flex items-center gap-2 text-sm"><Spinner /> Running test...</p>;
  const log = testCase.lastRunMessages;
  if (!log || testCase.status === "idle") return <p className="text-sm text-muted">Click Run to execute this test</p>;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-xs">
        <span className={`rounded-full px-2 py-0.5 ${PILL[testCase.status]}`}>
          {modelName} · {log.length} messages · {formatDuration(testCase.lastRunDuration ?? 0)}
        </span>
        <button aria-pressed={!raw} onClick={() => setRaw(false)}>Formatted</button>
        <button aria-pressed={raw} onClick={() => setRaw(true)}>Raw</button>
      </div>
      {raw ? <RawLog log={log} />
        : <FormattedLog log={log} expected={testCase.expectedToolCalls.map((a) => a.toolName).filter(Boolean)} />}
    </div>
  );
}
