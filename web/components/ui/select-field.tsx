"use client";

export interface SelectOption {
  id: string;
  name: string;
}

export interface SelectFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  options: ReadonlyArray<SelectOption>;
  hint?: string;
}

// A labelled native drop-down with an optional hint below it.
export function SelectField({ label, value, onChange, options, hint }: SelectFieldProps) {
  return (
    <label className="flex flex-col gap-1 text-sm">
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)} className="rounded border border-foreground/20 bg-transparent px-2 py-1">
        {options.map((o) => <option key={o.id} value={o.id}>{o.name}</option>)}
      </select>
      {hint && <span className="text-xs text-muted">{hint}</span>}
    </label>
  );
}
