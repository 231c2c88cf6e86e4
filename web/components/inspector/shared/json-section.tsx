"use client";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { PreviewedText } from "@/components/shared/previewed-text";
import { jsonText } from "@/lib/text-preview";

// A labelled block of JSON that starts open and folds when its label is clicked; nothing for an
// absent value.
export function JsonSection({ label, value }: { label: string; value: unknown }) {
  const [open, setOpen] = useState(true);
  const text = useMemo(() => (value === undefined ? "" : jsonText(value)), [value]);
  if (value === undefined) return null;
  const Icon = open ? ChevronDown : ChevronRight;
  return (
    <section className="mt-2">
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex items-center gap-1 text-xs font-semibold text-muted">
        <Icon aria-hidden className="h-3 w-3" />
        {label}
      </button>
      {open && (
        <PreviewedText text={text} fileName={`${label}.json`} type="application/json">
          {(shown) => <pre className="mt-1 max-h-96 overflow-auto whitespace-pre-wrap break-all rounded bg-foreground/5 p-2 font-mono text-xs">{shown}</pre>}
        </PreviewedText>
      )}
    </section>
  );
}
