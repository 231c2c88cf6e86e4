"use client";
import { RefreshCw } from "lucide-react";
import type { ReactNode } from "react";
import { classNames, IconButton, SearchField, WindowedList } from "@/components/ui";

interface ListColumnProps<T> {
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
  // What an empty list says; null while the server has not answered it.
  emptyText: string | null;
  // Why the list is empty: its load failed.
  failure?: string | null;
  // The server offered more than was read.
  notice?: string | null;
  // The filtered list, drawn a screenful at a time.
  items: readonly T[];
  rowKey: (item: T, index: number) => string;
  renderRow: (item: T, index: number) => ReactNode;
  // The height of a closed row, in pixels.
  rowHeight: number;
  label: string;
}

// The left column of the resources and prompts pages: title with count, search, refresh, list.
export function ListColumn<T>(props: ListColumnProps<T>) {
  const { loading, placeholders, items, renderRow } = props;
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
        {!loading && props.notice && <p data-testid="list-limit-notice" className="text-xs text-muted">{props.notice}</p>}
      </div>
      {!loading && props.failure && <p role="alert" data-testid="list-failure" className="p-4 text-sm text-red-500 [overflow-wrap:anywhere]">{props.failure}</p>}
      {placeholders ? (
        <div aria-busy="true" className="space-y-2 p-2">
          {Array.from({ length: props.placeholderRows }, (_, i) => <div key={i} className="h-14 animate-pulse rounded-md bg-foreground/5" />)}
        </div>
      ) : items.length === 0 ? (
        props.emptyText !== null && !props.failure && <p className="py-8 text-center text-sm text-muted">{props.emptyText}</p>
      ) : (
        <WindowedList
          items={items}
          rowKey={props.rowKey}
          rowHeight={props.rowHeight}
          label={props.label}
          className="min-h-0 flex-1"
          renderRow={(item, index) => <div className="px-2 pt-1">{renderRow(item, index)}</div>}
        />
      )}
    </aside>
  );
}
