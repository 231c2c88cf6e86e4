"use client";
import { FirstLinesText, ShowMoreButton, WholeText, useShowMore } from "@/components/shared/collapsible-text";
import { ClippedText } from "@/components/ui";
import type { ListedTool } from "./tool-call";
import { toolDescription } from "./tool-list";

const SUGGESTION_LINES = { lines: 2, characters: 200 };

// A card of "Suggested Tools": the tool's name and the first lines of its description open it;
// "Show more" shows the rest of the description in the card.
export function SuggestedTool({ tool, onSelect }: { tool: ListedTool; onSelect: (tool: ListedTool) => void }) {
  const description = toolDescription(tool);
  const { shown, cut, expanded, toggle } = useShowMore(description, SUGGESTION_LINES);
  return (
    <div className="flex min-w-0 flex-col gap-1 rounded-md border border-foreground/10 pb-3 hover:bg-foreground/5" data-testid="suggested-tool">
      <button type="button" onClick={() => onSelect(tool)} className="flex min-w-0 flex-col items-start gap-0.5 px-4 pt-3 text-left">
        <ClippedText text={tool.name} className="text-sm font-medium" />
        {!expanded && <FirstLinesText shown={shown} cut={cut} className="max-w-full text-xs text-muted" />}
      </button>
      {(expanded || cut) && (
        <div className="flex min-w-0 flex-col gap-1 px-4">
          {expanded && <WholeText text={description} fileName="tool-description.txt" className="text-xs text-muted" />}
          {cut && <ShowMoreButton expanded={expanded} onClick={toggle} />}
        </div>
      )}
    </div>
  );
}
