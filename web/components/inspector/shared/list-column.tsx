"use client";
import { RefreshCw } from "lucide-react";
import type { ReactNode } from "react";
import { classNames, IconButton, SearchField } from "@/components/ui";

interface ListColumnProps {
  title: string;
  count: number;
  searchLabel: string;
  search: string;
  onSearchChange: (text: string) => void;
  loading: boolean;
  onRefresh: () => void;
  // Placeholder rows, shown while `placeholders` is set (loading with nothing listed).
  placeholderRows: number;
  placeholders: boolean;
  // The filtered list is empty.
  empty: boolean;
  emptyText: string;
  children: ReactNode;
}

// The left column of the resources and prompts pages: title with count, search, refresh, list.
export function ListColumn(props: ListColumnProps) {
  const { loading, empty, placeholders } = props;
  return (
    <aside className="flex w-96 shrink-0 flex-col border-r border-foreground/10">
      <div className="space-y-3 border-b border-foreground/10 p-4">
        <div className="flex items-center justify-between">
          <h1 className="text-lg font-semibold">
            {props.title} <span className="ml-1 text-xs font-normal text-muted">{props.count} ITEMS</span>
          </h1>
          <IconButton icon={RefreshCw} label="Refresh" size="sm" onClick={props.onRefresh} className={classNames(loading && "[&>svg]:animate-spin")} />
        </div>
        <SearchField label={props.searchLabel} value={props.search} onChange={props.onSearchChange} />
      </div>
      <div className="min-h-0 flex-1 overflow-auto p-2">
        {placeholders ? (
          <div aria-busy="true" className="space-y-2">
            {Array.from({ length: props.placeholderRows }, (_, i) => <div key={i} className="h-14 animate-pulse rounded-md bg-foreground/5" />)}
          </div>
        ) : empty ? (
          <p className="py-8 text-center text-sm text-muted">{props.emptyText}</p>
        ) : (
          <ul className="space-y-1">{props.children}</ul>
        )}
      </div>
    </aside>
  );
}
