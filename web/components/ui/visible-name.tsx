import type { ReactNode } from "react";
import { visibleNameParts } from "@/lib/visible-name";
import { classNames } from "./class-names";

const HIDDEN_CHARACTER = "mx-px rounded-sm border border-amber-500/60 bg-amber-500/10 px-0.5 font-mono text-[0.75em] font-normal text-amber-700 dark:text-amber-300";

// A server's name as nodes: its text, with every character that would not show, or would reorder
// the text, drawn as a marked code point. Drawn in a box whose blanks are kept (`white-space:
// pre`), names that differ never read alike.
export function visibleNameNodes(name: string): ReactNode[] {
  return visibleNameParts(name).map((part, index) => (part.hidden ? (
    <span key={index} data-testid="hidden-character" title={`Hidden character ${part.code}`} className={HIDDEN_CHARACTER}>{part.code}</span>
  ) : part.text));
}

export interface VisibleNameProps {
  name: string;
  className?: string;
}

// A server's name inside other text: its blanks kept, its text running left to right, isolated
// from the text around it.
export function VisibleName({ name, className }: VisibleNameProps) {
  return <span dir="ltr" className={classNames("whitespace-pre [unicode-bidi:isolate]", className)}>{visibleNameNodes(name)}</span>;
}
