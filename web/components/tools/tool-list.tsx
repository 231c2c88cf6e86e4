"use client";
import { RefreshCw } from "lucide-react";
import { Badge, ClippedText, IconButton, SearchField } from "@/components/ui";
import { toolHasWidget } from "@/components/widgets";
import type { ListedTool } from "./tool-call";

const PLACEHOLDER_ROWS = 6;

export const toolDescription = (tool: ListedTool) =>
  (typeof tool.description === "string" && tool.description) || "No description available";

export const filterTools = (tools: ListedTool[], search: string) =>
  tools.filter((tool) => tool.name.toLowerCase().includes(search.toLowerCase()));

export interface ToolListProps {
  tools: ListedTool[];
  loading: boolean;
  search: string;
  onSearch: (search: string) => void;
  onRefresh: () => void;
  onSelect: (tool: ListedTool) => void;
  // Why the list is not the server's (a failed load, a server that is not connected): shown in
  // place of "No tools found".
  failure?: string | null;
}

// The column of available tools with its search field.
export function ToolList({ tools, loading, search, onSearch, onRefresh, onSelect, failure = null }: ToolListProps) {
  const shown = filterTools(tools, search);
  return (
    <aside className="flex w-80 shrink-0 flex-col gap-3 border-l border-foreground/10 p-4" data-testid="tool-list">
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold">Available Tools</h2>
        <Badge>{tools.length}</Badge>
        <IconButton icon={RefreshCw} label="Refresh tools" size="sm" className="ml-auto" onClick={onRefresh} />
      </div>
      <SearchField value={search} onChange={onSearch} label="Search tools..." />
      <ul className="flex flex-col gap-1 overflow-y-auto overflow-x-hidden">
        {!loading && failure && <li role="alert" data-testid="tool-list-failure" className="p-3 text-sm text-red-500 [overflow-wrap:anywhere]">{failure}</li>}
        {loading
          ? Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => <li key={i} className="h-12 animate-pulse rounded-md bg-foreground/5" data-testid="tool-placeholder" />)
          : shown.length === 0
            ? !failure && <li className="p-3 text-sm text-muted">No tools found</li>
            : shown.map((tool) => (
              <li key={`${tool.projectId ?? ""}:${tool.name}`}>
                <button type="button" data-testid="tool-row" data-tool={tool.name} onClick={() => onSelect(tool)}
                  className="flex w-full flex-col items-start gap-0.5 rounded-md px-3 py-2 text-left hover:bg-foreground/5">
                  <span className="flex w-full min-w-0 items-center gap-2 text-sm font-medium">
                    <ClippedText text={tool.name} />
                    {toolHasWidget(tool) && <Badge tone="accent">UI</Badge>}
                  </span>
                  <span className="line-clamp-2 w-full text-xs [overflow-wrap:anywhere] text-muted">{toolDescription(tool)}</span>
                </button>
              </li>
            ))}
      </ul>
    </aside>
  );
}
