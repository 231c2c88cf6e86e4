import type { ReactNode } from "react";
import { classNames } from "./class-names";

export type BadgeTone = "neutral" | "accent" | "success" | "warning" | "danger";

const TONES: Record<BadgeTone, string> = {
  neutral: "bg-foreground/10 text-foreground/80",
  accent: "bg-accent/15 text-accent",
  success: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
  warning: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
  danger: "bg-red-500/15 text-red-600 dark:text-red-400",
};

// A small chip for a type, state or count; its content is always plain text or icons.
// A long text (a server's own) is cut with an ellipsis and shown whole on hover.
export function Badge({ tone = "neutral", className, children, title }: { tone?: BadgeTone; className?: string; children: ReactNode; title?: string }) {
  const text = typeof children === "string" ? children : undefined;
  return (
    <span
      title={title ?? text}
      className={classNames(
        "inline-flex max-w-[12rem] shrink-0 items-center gap-1 whitespace-nowrap rounded-full px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wide",
        TONES[tone],
        className,
      )}
    >
      {text === undefined ? children : <span className="truncate">{text}</span>}
    </span>
  );
}
