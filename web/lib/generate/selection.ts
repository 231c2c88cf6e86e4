// The operations chosen for generation: ids in the order they were chosen. An operation that
// stands in several collections is one entry, chosen or not in all of them at once.
import type { ParsedCollection, ParsedSpec } from "@/lib/spec-import";

export type Selection = readonly string[];

function idsOf(collections: readonly ParsedCollection[]): string[] {
  return [...new Set(collections.flatMap((collection) => collection.apis.map((api) => api.id)))];
}

export function selectAll(spec: ParsedSpec): Selection {
  return idsOf(spec.collections);
}

export function selectNone(): Selection {
  return [];
}

function withIds(selection: Selection, ids: readonly string[]): Selection {
  const chosen = new Set(selection);
  return [...selection, ...ids.filter((id) => !chosen.has(id))];
}

function withoutIds(selection: Selection, ids: readonly string[]): Selection {
  const dropped = new Set(ids);
  return selection.filter((id) => !dropped.has(id));
}

export function toggleOperation(selection: Selection, id: string): Selection {
  return selection.includes(id) ? withoutIds(selection, [id]) : withIds(selection, [id]);
}

export function isCollectionFullySelected(selection: Selection, collection: ParsedCollection): boolean {
  const chosen = new Set(selection);
  return collection.apis.every((api) => chosen.has(api.id));
}

// "Deselect all" when every operation of the collection is chosen, else "Select all".
export function toggleCollection(selection: Selection, collection: ParsedCollection): Selection {
  const ids = idsOf([collection]);
  return isCollectionFullySelected(selection, collection) ? withoutIds(selection, ids) : withIds(selection, ids);
}

export function collectionToggleLabel(selection: Selection, collection: ParsedCollection): string {
  return isCollectionFullySelected(selection, collection) ? "Deselect all" : "Select all";
}

// "3/4": the collection's chosen operations and all of them.
export function collectionCountText(selection: Selection, collection: ParsedCollection): string {
  const chosen = new Set(selection);
  return `${collection.apis.filter((api) => chosen.has(api.id)).length}/${collection.apis.length}`;
}

// "5 of 6 selected": each chosen operation once, against every listing of every collection.
export function selectionCountText(selection: Selection, spec: ParsedSpec): string {
  const total = spec.collections.reduce((sum, collection) => sum + collection.apis.length, 0);
  return `${selection.length} of ${total} selected`;
}
