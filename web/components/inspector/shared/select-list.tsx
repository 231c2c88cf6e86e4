"use client";
import { classNames } from "@/components/ui";

export interface SelectChoice {
  value: string;
  label: string;
}

// A native choice list named for assistive technology.
export function SelectList({ label, value, choices, onChange, className }: {
  label: string;
  value: string;
  choices: ReadonlyArray<SelectChoice>;
  onChange: (value: string) => void;
  className?: string;
}) {
  return (
    <select
      aria-label={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className={classNames("h-9 rounded-md border border-foreground/15 bg-background px-2 text-sm", className)}
    >
      {choices.map((choice) => (
        <option key={choice.value} value={choice.value}>{choice.label}</option>
      ))}
    </select>
  );
}
