import { Check } from "lucide-react";
import { classNames } from "./class-names";

export interface SwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  // The switch's accessible name.
  label: string;
  disabled?: boolean;
  // Its tooltip, if any.
  title?: string;
  className?: string;
}

// An on/off switch whose state reads without colour: the knob sits at the right when on, where it
// carries a check mark, and at the left when off; the track keeps its outline in both states.
export function Switch({ checked, onChange, label, disabled, title, className }: SwitchProps) {
  return (
    <button type="button" role="switch" aria-checked={checked} aria-label={label} title={title} disabled={disabled} onClick={() => onChange(!checked)}
      className={classNames(
        "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full border-2 transition-colors",
        "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent disabled:opacity-50",
        checked ? "border-accent bg-accent" : "border-foreground/40 bg-foreground/10",
        className,
      )}>
      <span aria-hidden data-testid="switch-knob"
        className={classNames(
          "flex h-4 w-4 items-center justify-center rounded-full bg-white shadow ring-1 ring-black/20 transition-transform",
          checked ? "translate-x-[22px]" : "translate-x-0.5",
        )}>
        {checked && <Check className="h-3 w-3 text-accent" strokeWidth={3} />}
      </span>
    </button>
  );
}
