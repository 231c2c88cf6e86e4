"use client";
import { useEffect, useRef } from "react";
import { classNames } from "@/components/ui";
import type { LogLine } from "@/lib/generate";

const KIND_CLASSES: Record<string, string> = {
  error: "text-red-400",
  warn: "text-amber-400",
  stderr: "text-zinc-400",
};

// The streamed output of a run, as plain text, kept scrolled to its end. The ">" mark of a line is
// drawn by its style, so the line's text is the output alone.
export function OutputLog({ lines, hint }: { lines: readonly LogLine[]; hint: string | null }) {
  const end = useRef<HTMLDivElement>(null);

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [lines]);

  return (
    <div role="log" aria-label="Output" data-testid="cli-output" className="h-64 overflow-y-auto rounded-lg bg-zinc-950 p-3 font-mono text-xs text-zinc-100">
      {lines.length === 0 && hint && <p className="text-zinc-500">{hint}</p>}
      {lines.map((line, index) => (
        <div
          key={index}
          data-kind={line.type}
          className={classNames("whitespace-pre-wrap break-all before:mr-2 before:text-zinc-500 before:content-['>']", KIND_CLASSES[line.type])}
        >
          {line.text}
        </div>
      ))}
      <div ref={end} />
    </div>
  );
}
