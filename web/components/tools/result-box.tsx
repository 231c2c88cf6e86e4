"use client";
import { Check, Copy, X } from "lucide-react";
import { PreviewedJson } from "@/components/shared/previewed-text";
import { IconButton, classNames } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { textOfParts } from "@/components/shared/save-file";
import { jsonInParts } from "@/lib/text-preview/text-parts";
import { FailureReason, StatusMark, WRAPPED_TEXT, failureReason, resultFailed } from "./result-status";

// The last reply, as JSON, with its duration; a failed call is marked as one, with its reason.

export function ResultBox({ result, durationMs, onDismiss }: { result: unknown; durationMs: number | null; onDismiss: () => void }) {
  const { copied, copy } = useCopyMark<true>("Failed to copy:");
  const failed = resultFailed(result);
  const reason = failed ? failureReason(result) : undefined;

  return (
    <section className="min-w-0 rounded-md border border-foreground/10" data-testid="tool-result" data-failed={failed}>
      <header className="flex flex-col gap-1 border-b border-foreground/10 px-3 py-2 text-sm">
        <div className="flex items-start gap-2">
          <StatusMark failed={failed} className="flex-1" />
          {durationMs !== null && <span className="mt-0.5 shrink-0 text-xs text-muted" data-testid="tool-duration">{durationMs}ms</span>}
          <IconButton icon={X} label="Dismiss" size="sm" className="-my-1 ml-auto" onClick={onDismiss} />
        </div>
        {reason && <FailureReason reason={reason} />}
      </header>
      <PreviewedJson value={result} fileName="tool-result.json">
        {(shown) => (
          <div className="relative">
            <pre className={classNames("max-h-[480px] overflow-auto p-3 pr-12 text-xs", WRAPPED_TEXT)} data-testid="tool-result-json">{shown}</pre>
            <IconButton icon={copied ? Check : Copy} label="Copy result" size="sm" className="absolute right-2 top-2" onClick={async () => copy(await textOfParts(jsonInParts(result)), true)} />
          </div>
        )}
      </PreviewedJson>
    </section>
  );
}
