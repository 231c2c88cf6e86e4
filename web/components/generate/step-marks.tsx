import { Check } from "lucide-react";
import { Fragment } from "react";
import { classNames } from "@/components/ui";

export type WizardStep = 1 | 2 | 3;

// Three numbered marks joined by short lines: the current one highlighted, passed ones checked.
export function StepMarks({ step, labels }: { step: WizardStep; labels: readonly [string, string, string] }) {
  return (
    <ol className="mb-5 flex items-center justify-center gap-2" aria-label="Steps">
      {labels.map((label, index) => {
        const number = index + 1;
        const passed = number < step;
        const current = number === step;
        return (
          <Fragment key={label}>
            {index > 0 && <li aria-hidden className={classNames("h-px w-10", passed || current ? "bg-accent" : "bg-foreground/15")} />}
            <li aria-current={current ? "step" : undefined} className="flex items-center gap-2 text-xs">
              <span
                className={classNames(
                  "flex h-7 w-7 items-center justify-center rounded-full border text-xs font-semibold",
                  current && "border-accent bg-accent text-white",
                  passed && "border-accent text-accent",
                  !current && !passed && "border-foreground/20 text-muted",
                )}
              >
                {passed ? <Check aria-label="done" className="h-3.5 w-3.5" /> : number}
              </span>
              <span className={current ? "font-medium" : "text-muted"}>{label}</span>
            </li>
          </Fragment>
        );
      })}
    </ol>
  );
}
