"use client";
import { ChevronDown, ChevronRight, Plus, Trash2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Badge, Button, IconButton } from "@/components/ui";
import type { KeyValueRow } from "@/lib/shell-logic";

// A section that opens and closes, closed at first, with a badge beside its title.
export function CollapsibleSection({ title, badge, children }: { title: string; badge?: ReactNode; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div className="rounded-md border border-foreground/10">
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-medium">
        <Chevron aria-hidden className="h-4 w-4" />
        <span className="flex-1">{title}</span>
        {badge !== undefined && badge !== null && <Badge>{badge}</Badge>}
      </button>
      {open && <div className="flex flex-col gap-2 border-t border-foreground/10 p-3">{children}</div>}
    </div>
  );
}

// Rows of a name and a value, each removable, and a button that adds one.
export function KeyValueEditor({ rows, onChange, keyPlaceholder, addLabel, keyLabel }: {
  rows: KeyValueRow[];
  onChange: (rows: KeyValueRow[]) => void;
  keyPlaceholder: string;
  keyLabel: string;
  addLabel: string;
}) {
  const update = (index: number, field: keyof KeyValueRow, value: string) =>
    onChange(rows.map((row, i) => (i === index ? { ...row, [field]: value } : row)));
  return (
    <>
      {rows.map((row, index) => (
        <div key={index} className="flex items-center gap-2">
          <input
            aria-label={`${keyLabel} ${index + 1}`}
            value={row.key}
            placeholder={keyPlaceholder}
            onChange={(e) => update(index, "key", e.target.value)}
            className="h-9 w-2/5 rounded-md border border-foreground/15 bg-background px-2 font-mono text-xs outline-none focus:outline-2 focus:outline-accent"
          />
          <input
            aria-label={`Value ${index + 1}`}
            value={row.value}
            placeholder="value"
            onChange={(e) => update(index, "value", e.target.value)}
            className="h-9 min-w-0 flex-1 rounded-md border border-foreground/15 bg-background px-2 font-mono text-xs outline-none focus:outline-2 focus:outline-accent"
          />
          <IconButton icon={Trash2} label="Delete" size="sm" onClick={() => onChange(rows.filter((_, i) => i !== index))} />
        </div>
      ))}
      <Button size="sm" icon={Plus} onClick={() => onChange([...rows, { key: "", value: "" }])} className="self-start">
        {addLabel}
      </Button>
    </>
  );
}
