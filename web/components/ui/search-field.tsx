"use client";
import { Search } from "lucide-react";
import type { InputHTMLAttributes, ReactNode, Ref } from "react";
import { classNames } from "./class-names";

export interface SearchFieldProps {
  value: string;
  onChange: (value: string) => void;
  // Both the placeholder and the field's accessible name.
  label: string;
  placeholder?: string;
  className?: string;
  ref?: Ref<HTMLInputElement>;
  // Shown at the end of the field (a key hint, say).
  children?: ReactNode;
  // More of the input's own attributes (keys, the parts of a combobox).
  inputProps?: InputHTMLAttributes<HTMLInputElement>;
}

// A search box with its icon; the label names the field for assistive technology.
export function SearchField({ value, onChange, label, placeholder, className, ref, children, inputProps }: SearchFieldProps) {
  return (
    <label className={classNames("flex h-10 items-center gap-2 rounded-md border border-foreground/15 px-3", className)}>
      <Search aria-hidden className="h-4 w-4 text-muted" />
      <input
        {...inputProps}
        ref={ref}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder ?? label}
        aria-label={label}
        className="h-full flex-1 bg-transparent text-sm outline-none"
      />
      {children}
    </label>
  );
}
