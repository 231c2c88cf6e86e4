"use client";
import { Check, Copy } from "lucide-react";
import { useState } from "react";
import { PreviewedText } from "@/components/shared/previewed-text";
import { headOf } from "@/lib/text-preview";
import { Badge, classNames, IconButton } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { JsonSection } from "../shared/json-section";
import { localTime } from "../shared/local-time";
import { entryCopyText, type LogViewEntry, type TrafficViewEntry } from "./log-view";

export const ROW_COPIED_MS = 1500;
// The one-line summary shows no more of a message than a row can hold: its first line, with its
// blanks as the server wrote them (boxes and tables drawn with spaces stay in shape).
const SUMMARY_CHARACTERS = 1000;
const firstLine = (text: string) => {
  const end = text.indexOf("\n");
  return end < 0 ? text : text.slice(0, end);
};

function edgeColour(entry: LogViewEntry): string {
  if (entry.source === "server") {
    if (entry.level === "error") return "border-l-red-500";
    if (entry.level === "warn") return "border-l-amber-500";
    return "border-l-violet-500";
  }
  if (entry.direction === "request") return "border-l-green-500";
  return entry.error ? "border-l-red-500" : "border-l-blue-500";
}

const LEVEL_COLOURS: Record<string, string> = {
  error: "bg-red-500/15 text-red-600 dark:text-red-400",
  warn: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
  debug: "bg-blue-500/15 text-blue-600 dark:text-blue-400",
};

function LevelBadge({ level }: { level: string }) {
  return (
    <span className={classNames("rounded px-1.5 py-0.5 text-[10px] font-semibold uppercase", LEVEL_COLOURS[level] ?? "bg-foreground/10 text-foreground/80")}>
      {level}
    </span>
  );
}

function TrafficDetails({ entry }: { entry: TrafficViewEntry }) {
  if (entry.direction === "request") return <JsonSection label="params" value={entry.params} />;
  return entry.error ? <JsonSection label="error" value={entry.error} /> : <JsonSection label="result" value={entry.result} />;
}

export interface LogRowProps {
  entry: LogViewEntry;
  showSource: boolean;
  showProject: boolean;
  // Whether the row is open, when the list keeps that (rows drawn again keep it); else the row does.
  open?: boolean;
  onToggle?: () => void;
}

// One entry of the list: a one-line summary that opens to the entry's JSON.
export function LogRow({ entry, showSource, showProject, ...props }: LogRowProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = props.open ?? ownOpen;
  const toggle = props.onToggle ?? (() => setOwnOpen(!ownOpen));
  const { copied, copy } = useCopyMark<true>("Failed to copy to the clipboard:", ROW_COPIED_MS);
  const traffic = entry.source === "traffic" ? entry : null;
  const mainText = headOf(entry.source === "traffic" ? entry.method : entry.message, SUMMARY_CHARACTERS);
  const summary = firstLine(mainText);
  const duration = traffic?.direction === "response" && traffic.durationMs !== undefined ? `${traffic.durationMs}ms` : null;

  return (
    <div data-testid="log-row" data-source={entry.source} className={classNames("border-b border-l-4 border-foreground/10", edgeColour(entry))}>
      <button type="button" aria-expanded={open} onClick={toggle} className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-xs hover:bg-foreground/5">
        {showSource && <Badge>{entry.source === "server" ? "SERVER" : "TRAFFIC"}</Badge>}
        {traffic && <span className="font-mono text-muted">{traffic.direction === "request" ? "req →" : "← res"}</span>}
        {entry.source === "server" && <LevelBadge level={entry.level} />}
        <span title={mainText} className="min-w-0 flex-1 overflow-hidden text-ellipsis whitespace-pre font-mono" data-testid="log-text">{summary}</span>
        {duration && <span className="text-muted">{duration}</span>}
        {showProject && entry.projectName && <Badge tone="accent">{entry.projectName}</Badge>}
        <span className="shrink-0 text-muted">{localTime(entry.timestamp)}</span>
      </button>
      {open && (
        <div className="px-3 pb-3">
          <div className="flex items-center gap-2">
            {duration && <Badge>{duration}</Badge>}
            {traffic && <Badge>{traffic.transportType}</Badge>}
            <IconButton size="sm" icon={copied ? Check : Copy} label="Copy" onClick={() => void copy(entryCopyText(entry), true)} />
          </div>
          {entry.source === "traffic" ? (
            <TrafficDetails entry={entry} />
          ) : (
            <PreviewedText text={entry.message} fileName="log-message.txt">
              {(shown) => <pre className="mt-2 whitespace-pre-wrap break-all rounded bg-foreground/5 p-2 font-mono text-xs">{shown}</pre>}
            </PreviewedText>
          )}
        </div>
      )}
    </div>
  );
}

// The row that says how many of the oldest entries of a stream the page no longer holds.
export function DroppedRow({ count, one, many }: { count: number; one: string; many: string }) {
  const what = count === 1 ? `${one} was` : `${many} were`;
  return (
    <div data-testid="log-dropped" className="border-b border-l-4 border-foreground/10 border-l-foreground/30 bg-foreground/5 px-3 py-1.5 text-xs text-muted">
      {count.toLocaleString("en-US")} older {what} dropped; the newest are kept.
    </div>
  );
}
