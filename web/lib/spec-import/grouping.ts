// Operations into collections: one per group name, in the order the names first appear; an
// operation in several groups is the same object in each. Without any group, one "Default".
import type { IdSource } from "./ids";
import type { ParsedApi, ParsedCollection } from "./model";

export const DEFAULT_GROUP = "Default";

export function groupOperations(
  operations: Array<{ api: ParsedApi; groups: string[] }>, newId: IdSource,
): ParsedCollection[] {
  const byName = new Map<string, ParsedCollection>();
  for (const { api, groups } of operations) {
    for (const name of new Set(groups)) {
      let collection = byName.get(name);
      if (!collection) {
        collection = { id: newId(), name, apis: [] };
        byName.set(name, collection);
      }
      collection.apis.push(api);
    }
  }
  if (byName.size === 0) return [{ id: newId(), name: DEFAULT_GROUP, apis: operations.map((o) => o.api) }];
  return [...byName.values()];
}
