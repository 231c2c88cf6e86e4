"use client";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { PreviewedText, PreviewNotice } from "@/components/shared/previewed-text";
import { jsonText } from "@/lib/text-preview";
import { PayloadPreview } from "@/lib/mcp";

const jsonBox = (shown: string) => <pre className="mt-1 max-h-96 overflow-auto whitespace-pre-wrap break-all rounded bg-foreground/5 p-2 font-mono text-xs">{shown}</pre>;

// A labelled block of JSON that starts open and folds when its label is clicked; nothing for an
// absent value. A value kept only as the head of its JSON shows that head and the whole size.
export function JsonSection({ label, value }: { label: string; value: unknown }) {
  const [open, setOpen] = useState(true);
  const text = useMemo(() => (value === undefined || value instanceof PayloadPreview ? "" : jsonText(value)), [value]);
  if (value === undefined) return null;
  const Icon = open ? ChevronDown : ChevronRight;
  return (
    <section className="mt-2">
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex items-center gap-1 text-xs font-semibold text-muted">
        <Icon aria-hidden className="h-3 w-3" />
        {label}
      </button>
      {open && (value instanceof PayloadPreview ? (
        <>
          <PreviewNotice preview={value.preview} />
          {jsonBox(value.preview.shown)}
        </>
      ) : (
        <PreviewedText text={text} fileName={`${label}.json`} type="application/json">{jsonBox}</PreviewedText>
      ))}
    </section>
  );
}
