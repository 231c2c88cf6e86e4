"use client";
import { useId, type InputHTMLAttributes, type ReactNode, type Ref } from "react";
import { classNames } from "./class-names";

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "prefix"> {
  label: ReactNode;
  // Shown hidden from sight but still naming the field.
  hideLabel?: boolean;
  hint?: ReactNode;
  error?: string | null;
  // Text or an icon shown inside the field before the value (">_" for a command).
  prefix?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

// A labelled single-line field; its hint and error describe it for assistive technology.
export function TextField({ label, hideLabel = false, hint, error, prefix, id, className, ...rest }: TextFieldProps) {
  const ownId = useId();
  const inputId = id ?? ownId;
  const hintId = `${inputId}-hint`;
  const errorId = `${inputId}-error`;
  const describedBy = classNames(hint ? hintId : null, error ? errorId : null) || undefined;
  return (
    <div className={classNames("flex flex-col gap-1.5", className)}>
      <label htmlFor={inputId} className={hideLabel ? "sr-only" : "text-xs font-medium text-foreground/80"}>
        {label}
      </label>
      <div
        className={classNames(
          "flex h-10 items-center gap-2 rounded-md border bg-background px-3 focus-within:outline-2 focus-within:outline-accent",
          error ? "border-red-500" : "border-foreground/15",
        )}
      >
        {prefix && <span aria-hidden className="font-mono text-xs text-muted">{prefix}</span>}
        <input
          id={inputId}
          aria-invalid={error ? true : undefined}
          aria-describedby={describedBy}
          className="h-full min-w-0 flex-1 bg-transparent text-sm text-foreground outline-none placeholder:text-muted"
          {...rest}
        />
      </div>
      {hint && <p id={hintId} className="text-xs text-muted">{hint}</p>}
      {error && <p id={errorId} role="alert" className="text-xs text-red-500">{error}</p>}
    </div>
  );
}
