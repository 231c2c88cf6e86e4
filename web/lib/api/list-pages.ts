// Reading a server's whole list: `tools/list`, `resources/list` and `prompts/list` answer a page at
// a time and name the next one by `nextCursor`.
import type { ListCut } from "@/lib/stores/server-list-state";

type Item = Record<string, unknown>;
type Result = Record<string, unknown> | null | undefined;

// The most items of one list read from one server: past it the list is cut and says so.
export const LIST_ITEM_LIMIT = 250_000;
// The most pages read of one list: a server whose pages never end (empty ones too) stops here.
export const LIST_PAGE_LIMIT = 10_000;

export interface ListedItems {
  items: Item[];
  // Null when every page was read.
  cut: ListCut | null;
}

export interface PageBounds {
  items: number;
  pages: number;
}

const DEFAULT_BOUNDS: PageBounds = { items: LIST_ITEM_LIMIT, pages: LIST_PAGE_LIMIT };

export interface ReadOptions {
  bounds?: PageBounds;
  // Ends the read: no further page is asked for, and the read fails at once with the signal's reason.
  signal?: AbortSignal;
}

// Settles as `page` does, or fails with the signal's reason as soon as it aborts.
function unlessStopped<T>(page: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return page;
  signal.throwIfAborted();
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(signal.reason);
    signal.addEventListener("abort", stop, { once: true });
    page.then(resolve, reject).finally(() => signal.removeEventListener("abort", stop));
  });
}

// Asks for pages (`readPage` with the cursor, none for the first) until one names no next cursor;
// a failed page fails the whole list, and so does a stop by `signal`.
export async function readAllPages(
  readPage: (cursor: string | undefined) => Promise<Result>, member: string, { bounds = DEFAULT_BOUNDS, signal }: ReadOptions = {},
): Promise<ListedItems> {
  const items: Item[] = [];
  const seen = new Set<string>();
  let cursor: string | undefined;
  for (let pages = 1; ; pages++) {
    signal?.throwIfAborted();
    const result = await unlessStopped(readPage(cursor), signal);
    const page = result?.[member];
    if (Array.isArray(page)) {
      const room = bounds.items - items.length;
      if (page.length > room) {
        for (let i = 0; i < room; i++) items.push(page[i] as Item);
        return { items, cut: "items" };
      }
      for (const item of page) items.push(item as Item);
    }
    const next = result?.nextCursor;
    if (typeof next !== "string" || next === "") return { items, cut: null };
    if (items.length >= bounds.items) return { items, cut: "items" };
    if (pages >= bounds.pages) return { items, cut: "pages" };
    if (seen.has(next)) return { items, cut: "cursor" };
    seen.add(next);
    cursor = next;
  }
}
