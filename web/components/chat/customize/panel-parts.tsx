"use client";
import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";
import { classNames, Switch } from "@/components/ui";

// The small pieces every sub-panel of the customize panel is made of.

export function SubPanel({ title, onBack, children }: { title: string; onBack: () => void; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-3">
      <button type="button" onClick={onBack} className="flex items-center gap-1 text-xs text-muted hover:text-foreground" aria-label="Back to Customize">
        <ChevronLeft className="h-3 w-3" aria-hidden /> Back to Customize
      </button>
      <h3 className="text-sm font-semibold">{title}</h3>
      {children}
    </div>
  );
}

export function PanelRow({ label, value, onClick }: { label: string; value?: ReactNode; onClick?: () => void }) {
  return (
    <button type="button" onClick={onClick} disabled={!onClick}
      className="flex w-full items-center justify-between gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-foreground/5 disabled:hover:bg-transparent">
      <span>{label}</span>
      <span className="flex items-center gap-1 truncate text-xs text-muted">{value}{onClick && <ChevronRight className="h-3 w-3" aria-hidden />}</span>
    </button>
  );
}

// A labelled switch of the kit, with its hint below.
export function SwitchRow({ label, checked, onChange, hint }: { label: string; checked: boolean; onChange: (on: boolean) => void; hint?: string }) {
  return (
    <div className="flex flex-col gap-1">
      <label className="flex items-center justify-between gap-2 text-sm">
        <span>{label}</span>
        <Switch label={label} checked={checked} onChange={onChange} />
      </label>
      {hint && <p className="text-xs text-muted">{hint}</p>}
    </div>
  );
}

export function ChoiceList<T extends string>({ choices, value, onChoose }: { choices: { id: T; label: string; hint?: string }[]; value: string; onChoose: (id: T) => void }) {
  return (
    <ul className="flex max-h-96 flex-col gap-1 overflow-y-auto">
      {choices.map((c) => (
        <li key={c.id}>
          <button type="button" onClick={() => onChoose(c.id)} aria-pressed={c.id === value}
            className={classNames("w-full rounded px-2 py-1.5 text-left text-sm hover:bg-foreground/5", c.id === value && "bg-accent/10 font-medium")}>
            <span>{c.label}</span>
            {c.hint && <span className="block text-xs text-muted">{c.hint}</span>}
          </button>
        </li>
      ))}
    </ul>
  );
}

export function UsageBar({ percent }: { percent: number }) {
  const colour = percent >= 100 ? "bg-red-600" : percent >= 80 ? "bg-amber-500" : "bg-emerald-500";
  return (
    <div className="h-1.5 w-full rounded bg-foreground/10" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
      <div className={classNames("h-1.5 rounded", colour)} style={{ width: `${Math.min(100, percent)}%` }} />
    </div>
  );
}
