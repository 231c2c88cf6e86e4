"use client";
import { RefreshCw } from "lucide-react";
import { Badge, ClippedText, IconButton, SearchField, WindowedList, classNames } from "@/components/ui";
import { toolHasWidget } from "@/lib/widgets";
import { useListSearch } from "@/lib/list-search";
import { headOf } from "@/lib/text-preview";
import type { ListedTool } from "./tool-call";

const PLACEHOLDER_ROWS = 6;
// A row: the name, then at most two lines of description, with the space above it.
const TOOL_ROW_PX = 64;
// More than two lines of the column hold: a long description is never laid out whole in a row.
const ROW_DESCRIPTION_CHARACTERS = 300;

export const toolDescription = (tool: ListedTool) =>
  (typeof tool.description === "string" && tool.description) || "No description available";

// The search looks in the name only.
const toolSearchTexts = (tool: ListedTool) => [tool.name];
const toolKey = (tool: ListedTool) => `${tool.projectId ?? ""}:${tool.name}`;

export interface ToolListProps {
  tools: ListedTool[];
  loading: boolean;
  // The server answered the list: only then does an empty one say "No tools found".
  answered?: boolean;
  search: string;
  onSearch: (search: string) => void;
  onRefresh: () => void;
  onSelect: (tool: ListedTool) => void;
  // Why the list is not the server's (a failed load, a server that is not connected): shown in
  // place of "No tools found".
  failure?: string | null;
  // The server offered more tools than were read.
  notice?: string | null;
}

function ToolRow({ tool, onSelect }: { tool: ListedTool; onSelect: (tool: ListedTool) => void }) {
  return (
    <div className="pt-1">
      <button type="button" data-testid="tool-row" data-tool={tool.name} onClick={() => onSelect(tool)}
        className="flex w-full flex-col items-start gap-0.5 rounded-md px-3 py-2 text-left hover:bg-foreground/5">
        <span className="flex w-full min-w-0 items-center gap-2 text-sm font-medium">
          <ClippedText text={tool.name} />
          {toolHasWidget(tool) && <Badge tone="accent">UI</Badge>}
        </span>
        <span className="line-clamp-2 w-full text-xs [overflow-wrap:anywhere] text-muted">{headOf(toolDescription(tool), ROW_DESCRIPTION_CHARACTERS)}</span>
      </button>
    </div>
  );
}

// The column of available tools with its search field; only the rows in view are drawn.
export function ToolList({ tools, loading, answered = true, search, onSearch, onRefresh, onSelect, failure = null, notice = null }: ToolListProps) {
  const shown = useListSearch(tools, toolSearchTexts, search);
  // A list read again keeps the tools it holds, with a sign that it is being refreshed.
  const refreshing = loading && tools.length > 0;
  return (
    <aside className="flex h-screen w-80 shrink-0 flex-col gap-3 border-l border-foreground/10 p-4" data-testid="tool-list">
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold">Available Tools</h2>
        <Badge>{tools.length}</Badge>
        <IconButton icon={RefreshCw} label="Refresh tools" size="sm" className={classNames("ml-auto", loading && "[&>svg]:animate-spin")} onClick={onRefresh} />
      </div>
      <SearchField value={search} onChange={onSearch} label="Search tools..." />
      {refreshing && <p role="status" data-testid="tool-list-refreshing" className="text-xs text-muted">Refreshing the list...</p>}
      {!loading && failure && <p role="alert" data-testid="tool-list-failure" className="p-3 text-sm text-red-500 [overflow-wrap:anywhere]">{failure}</p>}
      {(!loading || refreshing) && notice && <p data-testid="list-limit-notice" className="text-xs text-muted">{notice}</p>}
      {loading && !refreshing ? (
        <ul className="flex flex-col gap-1">
          {Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => <li key={i} className="h-12 animate-pulse rounded-md bg-foreground/5" data-testid="tool-placeholder" />)}
        </ul>
      ) : shown.length === 0 ? (
        !failure && answered && <p className="p-3 text-sm text-muted">No tools found</p>
      ) : (
        <WindowedList items={shown} rowKey={toolKey} rowHeight={TOOL_ROW_PX} label="Available Tools" className="min-h-0 flex-1 overflow-x-hidden"
          renderRow={(tool) => <ToolRow tool={tool} onSelect={onSelect} />} />
      )}
    </aside>
  );
}
