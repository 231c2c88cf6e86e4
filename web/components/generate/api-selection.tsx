"use client";
import { ChevronDown, ChevronRight, Lock } from "lucide-react";
import { Badge, classNames } from "@/components/ui";
import {
  collectionCountText, collectionToggleLabel, selectAll, selectionCountText, selectNone, toggleCollection, toggleOperation,
  type Selection,
} from "@/lib/generate";
import type { ParsedApi, ParsedCollection, ParsedSpec } from "@/lib/spec-import";

const METHOD_CLASSES: Record<string, string> = {
  GET: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
  POST: "bg-blue-500/15 text-blue-600 dark:text-blue-400",
  PUT: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
  PATCH: "bg-orange-500/15 text-orange-600 dark:text-orange-400",
  DELETE: "bg-red-500/15 text-red-600 dark:text-red-400",
};

// "Select APIs": the operations of every collection, chosen one by one or a collection at a time.
export function ApiSelection({ spec, selection, onSelectionChange, expanded, onExpandedChange }: {
  spec: ParsedSpec;
  selection: Selection;
  onSelectionChange: (selection: Selection) => void;
  expanded: ReadonlySet<string>;
  onExpandedChange: (expanded: ReadonlySet<string>) => void;
}) {
  const toggleExpanded = (id: string) => {
    const next = new Set(expanded);
    if (!next.delete(id)) next.add(id);
    onExpandedChange(next);
  };
  return (
    <section className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold">
          Select APIs <span className="ml-1 text-xs font-normal text-muted" data-testid="selection-count">{selectionCountText(selection, spec)}</span>
        </h3>
        <div className="flex items-center gap-1 text-xs">
          <button type="button" className="text-accent hover:underline" onClick={() => onSelectionChange(selectAll(spec))}>Select All</button>
          <span aria-hidden className="text-muted">|</span>
          <button type="button" className="text-accent hover:underline" onClick={() => onSelectionChange(selectNone())}>None</button>
        </div>
      </div>
      <ul className="max-h-80 overflow-y-auto rounded-lg border border-foreground/10">
        {spec.collections.map((collection) => (
          <CollectionRows
            key={collection.id}
            collection={collection}
            selection={selection}
            open={expanded.has(collection.id)}
            onToggleOpen={() => toggleExpanded(collection.id)}
            onSelectionChange={onSelectionChange}
          />
        ))}
      </ul>
    </section>
  );
}

function CollectionRows({ collection, selection, open, onToggleOpen, onSelectionChange }: {
  collection: ParsedCollection;
  selection: Selection;
  open: boolean;
  onToggleOpen: () => void;
  onSelectionChange: (selection: Selection) => void;
}) {
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li className="border-b border-foreground/10 last:border-b-0">
      <div className="flex items-center gap-2 px-3 py-2">
        <button type="button" aria-expanded={open} onClick={onToggleOpen} className="flex min-w-0 flex-1 items-center gap-2 text-left text-sm font-medium">
          <Chevron aria-hidden className="h-4 w-4 shrink-0 text-muted" />
          <span className="truncate">{collection.name}</span>
          <span className="text-xs font-normal text-muted">{collectionCountText(selection, collection)}</span>
        </button>
        <button type="button" className="text-xs text-accent hover:underline" onClick={() => onSelectionChange(toggleCollection(selection, collection))}>
          {collectionToggleLabel(selection, collection)}
        </button>
      </div>
      {open && (
        <ul className="pb-1">
          {collection.apis.map((api) => (
            <OperationRow key={api.id} api={api} selected={selection.includes(api.id)} onToggle={() => onSelectionChange(toggleOperation(selection, api.id))} />
          ))}
        </ul>
      )}
    </li>
  );
}

// The label holds the checkbox, so a click anywhere on the row toggles the operation once.
function OperationRow({ api, selected, onToggle }: { api: ParsedApi; selected: boolean; onToggle: () => void }) {
  const method = api.method.toUpperCase();
  return (
    <li>
      <label className="flex cursor-pointer items-center gap-2 py-1.5 pl-9 pr-3 text-sm hover:bg-foreground/5">
        <input type="checkbox" checked={selected} onChange={onToggle} aria-label={`${method} ${api.path}`} />
        <span className={classNames("w-16 shrink-0 rounded px-1.5 py-0.5 text-center text-[10px] font-bold", METHOD_CLASSES[method] ?? "bg-foreground/10 text-foreground/70")}>
          {method}
        </span>
        <span className="min-w-0 flex-1 truncate font-mono text-xs" title={api.name}>{api.path}</span>
        {api.auth && api.auth.type !== "none" && (
          <span title="Requires auth"><Lock aria-label="Requires auth" className="h-3.5 w-3.5 text-muted" /></span>
        )}
        {api.deprecated && <Badge tone="warning">deprecated</Badge>}
      </label>
    </li>
  );
}
