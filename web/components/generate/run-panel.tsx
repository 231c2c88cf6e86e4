import { ArrowLeft, Play, RotateCcw } from "lucide-react";
import { Button, Spinner } from "@/components/ui";
import type { LogLine } from "@/lib/generate";
import { OutputLog } from "./output-log";
import { ProgressBar } from "./progress-bar";

// Step 2 of both wizards: where the run stands, its bar and its live log.
export function RunPanel({ heading, percent, failed, busy, message, lines, hint }: {
  heading: string;
  // Null hides the figure (the bar stays).
  percent: number | null;
  failed: boolean;
  busy: boolean;
  message?: string;
  lines: readonly LogLine[];
  hint: string | null;
}) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-3">
        <h3 className="flex items-center gap-2 text-base font-semibold" data-testid="run-heading">
          {busy && <Spinner />}
          {heading}
        </h3>
        {percent !== null && <span className="text-sm tabular-nums text-muted" data-testid="run-percent">{percent}%</span>}
      </div>
      <ProgressBar percent={percent ?? 0} failed={failed} />
      {message !== undefined && <p className="text-xs text-muted" data-testid="run-status">{message}</p>}
      <OutputLog lines={lines} hint={hint} />
    </div>
  );
}

// "Back", and "Start" or "Retry" (or "Processing..." while the run goes on).
export function RunFooter({ running, failed, onBack, onRun }: {
  running: boolean;
  failed: boolean;
  onBack: () => void;
  onRun: () => void;
}) {
  return (
    <>
      <Button icon={ArrowLeft} disabled={running} onClick={onBack}>Back</Button>
      {running ? (
        <span className="inline-flex h-10 items-center px-2"><Spinner label="Processing..." /></span>
      ) : (
        <Button variant="primary" icon={failed ? RotateCcw : Play} onClick={onRun}>{failed ? "Retry" : "Start"}</Button>
      )}
    </>
  );
}
