"use client";
import { Check, Copy, X } from "lucide-react";
import { IconButton } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";

// The last reply, as JSON, with its duration; a failed call is marked as one.

export function resultFailed(result: unknown): boolean {
  const record = result as { error?: unknown; isError?: unknown } | null;
  return Boolean(record && typeof record === "object" && (record.error !== undefined || record.isError === true));
}

export function ResultBox({ result, durationMs, onDismiss }: { result: unknown; durationMs: number | null; onDismiss: () => void }) {
  const { copied, copy } = useCopyMark<true>("Failed to copy:");
  const json = JSON.stringify(result, null, 2) ?? String(result);
  const failed = resultFailed(result);

  return (
    <section className="rounded-md border border-foreground/10" data-testid="tool-result" data-failed={failed}>
      <header className="flex items-center gap-2 border-b border-foreground/10 px-3 py-2 text-sm">
        <span aria-hidden className={`h-2 w-2 rounded-full ${failed ? "bg-red-500" : "bg-emerald-500"}`} />
        <span className="font-medium">{failed ? "Status: Failed" : "Status: Success"}</span>
        {durationMs !== null && <span className="text-xs text-muted" data-testid="tool-duration">{durationMs}ms</span>}
        <IconButton icon={X} label="Dismiss" size="sm" className="ml-auto" onClick={onDismiss} />
      </header>
      <div className="relative">
        <pre className="max-h-[480px] overflow-auto p-3 text-xs" data-testid="tool-result-json">{json}</pre>
        <IconButton icon={copied ? Check : Copy} label="Copy result" size="sm" className="absolute right-2 top-2" onClick={() => void copy(json, true)} />
      </div>
    </section>
  );
}
