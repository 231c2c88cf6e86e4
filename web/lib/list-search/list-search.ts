import { useMemo } from "react";

// Long lists searched at every keystroke: the texts of each item are lower-cased once per list,
// so that a keystroke costs one comparison an item.

// Between two texts of an item, so that no search text matches across them.
const APART = "\u0000";

export type SearchTexts<T> = (item: T) => ReadonlyArray<unknown>;

// The items whose texts (those that are strings) contain the search text, compared in lower case;
// every item for an empty search.
export function listSearch<T>(items: readonly T[], textsOf: SearchTexts<T>): (search: string) => readonly T[] {
  let lowered: string[] | null = null;
  return (search) => {
    if (search === "") return items;
    lowered ??= items.map((item) => textsOf(item).filter((text) => typeof text === "string").join(APART).toLowerCase());
    const needle = search.toLowerCase();
    const found: T[] = [];
    for (let i = 0; i < items.length; i++) if (lowered[i].includes(needle)) found.push(items[i]);
    return found;
  };
}

// The filtered list of a page; `textsOf` is a function of the module, not one made per render.
export function useListSearch<T>(items: readonly T[], textsOf: SearchTexts<T>, search: string): readonly T[] {
  const searchIn = useMemo(() => listSearch(items, textsOf), [items, textsOf]);
  return useMemo(() => searchIn(search), [searchIn, search]);
}
