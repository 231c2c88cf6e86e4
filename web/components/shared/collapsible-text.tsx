"use client";
import { useMemo, useState } from "react";
import { classNames } from "@/components/ui";
import { firstLines, type LinesLimit } from "@/lib/text-preview";
import { PreviewedText } from "./previewed-text";

// A server's text of any length shown by its first lines (line breaks kept), with "Show more" for
// the rest: the whole then shows as its bounded preview in a box of its own height, so what
// follows the text stays in view.

const KEPT_LINES = "whitespace-pre-wrap [overflow-wrap:anywhere]";
export const DESCRIPTION_LINES: LinesLimit = { lines: 4, characters: 400 };

export function useShowMore(text: string, limit: LinesLimit = DESCRIPTION_LINES) {
  const head = useMemo(() => firstLines(text, limit), [text, limit]);
  const [expanded, setExpanded] = useState(false);
  return { ...head, expanded, toggle: () => setExpanded((shown) => !shown) };
}

// `labels` names what it shows and hides, "Show more" and "Show less" by default.
export function ShowMoreButton({ expanded, onClick, labels = ["Show more", "Show less"] }: { expanded: boolean; onClick: () => void; labels?: [string, string] }) {
  return (
    <button type="button" aria-expanded={expanded} onClick={onClick} className="self-start text-xs font-medium text-accent hover:underline">
      {expanded ? labels[1] : labels[0]}
    </button>
  );
}

// The first lines, marked as cut when there is more.
export function FirstLinesText({ shown, cut, className }: { shown: string; cut: boolean; className?: string }) {
  return <p className={classNames(KEPT_LINES, className)} data-testid="collapsed-text">{cut ? `${shown} …` : shown}</p>;
}

// The whole text, as far as its bounded preview goes, in a box that scrolls.
export function WholeText({ text, fileName, className }: { text: string; fileName: string; className?: string }) {
  return (
    <PreviewedText text={text} fileName={fileName}>
      {(shown) => <div className={classNames("max-h-[40vh] overflow-auto", KEPT_LINES, className)} data-testid="whole-text">{shown}</div>}
    </PreviewedText>
  );
}

export function CollapsibleText({ text, fileName, className, limit }: { text: string; fileName: string; className?: string; limit?: LinesLimit }) {
  const { shown, cut, expanded, toggle } = useShowMore(text, limit);
  return (
    <div className="flex flex-col gap-1">
      {expanded ? <WholeText text={text} fileName={fileName} className={className} /> : <FirstLinesText shown={shown} cut={cut} className={className} />}
      {cut && <ShowMoreButton expanded={expanded} onClick={toggle} />}
    </div>
  );
}
