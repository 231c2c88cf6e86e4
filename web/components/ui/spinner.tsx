import { Loader2 } from "lucide-react";
import { classNames } from "./class-names";

// A busy sign; with a label it is announced, without one it is decoration.
export function Spinner({ label, className }: { label?: string; className?: string }) {
  return (
    <span role={label ? "status" : undefined} className="inline-flex items-center gap-2 text-sm text-muted">
      <Loader2 aria-hidden className={classNames("h-4 w-4 animate-spin", className)} />
      {label && <span>{label}</span>}
    </span>
  );
}
