import { useEffect, useMemo } from "react";
import { searchTextOf } from "./search-text";

// Long lists searched at every keystroke: the texts of each item are lower-cased once per list,
// so that a keystroke costs one comparison an item. The lower-cased texts are made a slice at a
// time while the page is idle after the list arrives, so that neither the list's arrival nor the
// first keystroke holds the page for long.

// Items lower-cased in one idle task.
const PREPARED_PER_TASK = 2000;

export type SearchTexts<T> = (item: T) => ReadonlyArray<unknown>;

export interface ListSearch<T> {
  // The items whose texts (those that are strings) contain the search text, compared in lower
  // case; every item for an empty search.
  (search: string): readonly T[];
  // Lower-cases the texts of up to `count` more items; true once all are.
  prepare: (count: number) => boolean;
}

export function listSearch<T>(items: readonly T[], textsOf: SearchTexts<T>): ListSearch<T> {
  const lowered: string[] = [];
  const prepare = (count: number) => {
    const end = Math.min(items.length, lowered.length + count);
    for (let i = lowered.length; i < end; i++) lowered.push(searchTextOf(textsOf(items[i])));
    return lowered.length === items.length;
  };
  const search = (text: string) => {
    if (text === "") return items;
    prepare(items.length);
    const needle = text.toLowerCase();
    const found: T[] = [];
    for (let i = 0; i < items.length; i++) if (lowered[i].includes(needle)) found.push(items[i]);
    return found;
  };
  return Object.assign(search, { prepare });
}

// The filtered list of a page; `textsOf` is a function of the module, not one made per render.
export function useListSearch<T>(items: readonly T[], textsOf: SearchTexts<T>, search: string): readonly T[] {
  const searchIn = useMemo(() => listSearch(items, textsOf), [items, textsOf]);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const prepareSome = () => {
      if (!searchIn.prepare(PREPARED_PER_TASK)) timer = setTimeout(prepareSome);
    };
    timer = setTimeout(prepareSome);
    return () => clearTimeout(timer);
  }, [searchIn]);
  return useMemo(() => searchIn(search), [searchIn, search]);
}
