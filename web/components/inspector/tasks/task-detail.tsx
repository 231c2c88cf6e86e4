"use client";
import { RefreshCw, Trash2, XCircle } from "lucide-react";
import { useState, type ReactNode } from "react";
import { MarkdownView } from "@/components/markdown";
import { PreviewedText } from "@/components/shared/previewed-text";
import { Button, ClippedText, classNames, IconButton } from "@/components/ui";
import { getTaskStatusBadgeClasses, isTerminalStatus, type TaskRecord } from "@/lib/tasks";
import { jsonText } from "@/lib/text-preview";
import { RelativeTime } from "./relative-time";
import { looksLikeJson, resultText, shownStatusMessage } from "./task-rules";
import { TaskStatusBadge } from "./task-status-badge";

interface TaskDetailProps {
  task: TaskRecord;
  refreshing: boolean;
  onRefresh: () => void;
  onCancel: () => void;
  onRemove: () => void;
}

function TimelineRow({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="flex justify-between text-sm">
      <dt className="text-muted">{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

function TaskResult({ text }: { text: string }) {
  const [expanded, setExpanded] = useState(false);
  return (
    <section className="space-y-2">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Result</h3>
        <Button size="sm" variant="ghost" onClick={() => setExpanded(!expanded)}>{expanded ? "Collapse" : "Expand"}</Button>
      </div>
      <div data-testid="task-result" className={classNames("overflow-auto rounded-md border border-foreground/10 p-3", !expanded && "max-h-64")}>
        <PreviewedText text={text} fileName="task-result.txt">
          {(shown) => (looksLikeJson(text) ? <pre className="whitespace-pre-wrap break-all font-mono text-xs">{shown}</pre> : <MarkdownView content={shown} />)}
        </PreviewedText>
      </div>
    </section>
  );
}

export function TaskDetail({ task, refreshing, onRefresh, onCancel, onRemove }: TaskDetailProps) {
  const terminal = isTerminalStatus(task.status);
  const args = task.toolArguments && Object.keys(task.toolArguments).length > 0 ? task.toolArguments : null;
  const hasResult = task.status === "completed" && task.result !== undefined && task.result !== null;
  const message = shownStatusMessage(task);
  return (
    <section className="min-w-0 flex-1 space-y-6 overflow-auto p-6" data-testid="task-detail">
      <header className="flex items-start justify-between gap-4">
        <div className="min-w-0 space-y-1">
          <ClippedText as="h2" text={task.toolName} className="text-xl font-semibold" />
          {task.projectName && <ClippedText as="p" text={task.projectName} className="text-sm text-muted" />}
          <div className="flex items-center gap-2">
            <TaskStatusBadge status={task.status} full />
            <span className="font-mono text-xs text-muted">ID: {task.taskId}</span>
          </div>
        </div>
        <div className="flex shrink-0 items-center gap-1">
          {!terminal && (
            <>
              <Button size="sm" icon={RefreshCw} busy={refreshing} title="Refresh task status" onClick={onRefresh}>Refresh</Button>
              <Button size="sm" icon={XCircle} title="Cancel task" onClick={onCancel}>Cancel</Button>
            </>
          )}
          <IconButton size="sm" icon={Trash2} label="Remove task" onClick={onRemove} />
        </div>
      </header>

      {message && <p className={classNames("rounded-md p-3 text-sm", getTaskStatusBadgeClasses(task.status))}>{message}</p>}

      <section>
        <h3 className="mb-2 font-semibold">Timeline</h3>
        <dl className="space-y-1">
          <TimelineRow label="Created" value={<RelativeTime timestamp={task.createdAt} />} />
          {task.lastUpdatedAt && <TimelineRow label="Last updated" value={<RelativeTime timestamp={task.lastUpdatedAt} />} />}
          {task.pollInterval !== undefined && !terminal && <TimelineRow label="Poll interval" value={`${task.pollInterval}ms`} />}
        </dl>
      </section>

      {args && (
        <section>
          <h3 className="mb-2 font-semibold">Arguments</h3>
          <pre className="overflow-auto rounded-md bg-foreground/5 p-3 font-mono text-xs">{jsonText(args)}</pre>
        </section>
      )}

      {task.status === "working" && (
        <div className="flex items-center gap-3 text-sm text-muted">
          <span aria-hidden className="flex gap-1">
            {[0, 150, 300].map((delay) => <span key={delay} className="h-2 w-2 animate-bounce rounded-full bg-current" style={{ animationDelay: `${delay}ms` }} />)}
          </span>
          Task is running asynchronously on the MCP server...
        </div>
      )}
      {task.status === "input_required" && (
        <div className="rounded-md border border-blue-500/30 p-3 text-sm">
          <p className="font-medium">User input required</p>
          <p className="text-muted">The task is paused and waiting for additional input. Check the chat for prompts.</p>
        </div>
      )}
      {hasResult && <TaskResult text={resultText(task.result)} />}
    </section>
  );
}
