"use client";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { classNames } from "./class-names";
import { measuredOffsets, scrollToShow, uniformOffsets, visibleRows, type RowOffsets } from "./row-offsets";

export interface WindowedListProps<T> {
  items: readonly T[];
  // Unique and stable for an item: a row's measured height stays with its key.
  rowKey: (item: T, index: number) => string;
  renderRow: (item: T, index: number) => ReactNode;
  // Pixels: the height of every row when `fixedRows`, else the estimate for rows not yet drawn.
  rowHeight: number;
  fixedRows?: boolean;
  // The list's accessible name, role and id (a listbox's options come from `renderRow`, each row
  // box then being "none").
  label?: string;
  role?: "list" | "listbox";
  listId?: string;
  // Classes of the scrolling box, which holds the list alone (pad the rows, not this box).
  className?: string;
  // While set, the list stays scrolled to its end as rows come and grow.
  followEnd?: boolean;
  // A row kept in view (the active option of a picker).
  activeIndex?: number;
  "data-testid"?: string;
}

// Drawn beyond each edge of the viewport, so that a short scroll shows rows already there.
const MARGIN_PX = 320;
// The viewport's height until it is laid out (and where nothing is, as in a test's document).
const UNMEASURED_VIEWPORT_PX = 800;
// Heights closer than this to the estimate count as the estimate.
const SAME_HEIGHT_PX = 0.5;

const boxHeight = (entry: ResizeObserverEntry) =>
  entry.borderBoxSize?.[0]?.blockSize ?? (entry.target as HTMLElement).getBoundingClientRect().height;

// A scrolling list that draws only the rows in view, whatever the number of items; rows of
// differing heights are measured as they are drawn and when they change (a row that opens).
export function WindowedList<T>(props: WindowedListProps<T>) {
  const { items, rowKey, renderRow, rowHeight, fixedRows = false, followEnd = false, activeIndex } = props;
  const viewport = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewportHeight, setViewportHeight] = useState(0);
  // Heights of drawn rows that differ from the estimate, by key; raised `measured` redraws.
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const observer = useRef<ResizeObserver | null>(null);
  const rowKeyRef = useRef(rowKey);
  rowKeyRef.current = rowKey;

  const offsets: RowOffsets = useMemo(() => {
    const known = heights.current;
    if (fixedRows || known.size === 0) return uniformOffsets(items.length, rowHeight);
    let found = 0;
    const result = measuredOffsets(items.length, (index) => {
      const height = known.get(rowKeyRef.current(items[index], index));
      if (height === undefined) return rowHeight;
      found += 1;
      return height;
    });
    // Heights of rows no longer listed are let go once they outnumber the listed ones.
    if (known.size > 2 * found + 256) {
      const listed = new Set(items.map((item, index) => rowKeyRef.current(item, index)));
      for (const key of known.keys()) if (!listed.has(key)) known.delete(key);
    }
    return result;
    // `measured` stands for the contents of `heights`.
  }, [items, rowHeight, fixedRows, measured]);

  useLayoutEffect(() => {
    const box = viewport.current;
    if (!box) return;
    setViewportHeight(box.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const target = entry.target as HTMLElement;
        if (target === box) {
          setViewportHeight(box.clientHeight);
          continue;
        }
        // A row that left the list: its size now reads 0.
        if (!target.isConnected) {
          watch.unobserve(target);
          continue;
        }
        const key = target.dataset.rowKey;
        if (key === undefined) continue;
        const height = boxHeight(entry);
        const known = heights.current.get(key) ?? rowHeight;
        if (Math.abs(height - known) < SAME_HEIGHT_PX) continue;
        if (Math.abs(height - rowHeight) < SAME_HEIGHT_PX) heights.current.delete(key);
        else heights.current.set(key, height);
        changed = true;
      }
      if (changed) setMeasured((n) => n + 1);
    });
    watch.observe(box);
    observer.current = watch;
    return () => {
      watch.disconnect();
      observer.current = null;
    };
  }, [rowHeight]);

  const height = viewportHeight > 0 ? viewportHeight : UNMEASURED_VIEWPORT_PX;
  const { start, end } = visibleRows(offsets, scrollTop, height, MARGIN_PX);

  // Rows drawn for the first time are measured (observing a row twice does nothing).
  useLayoutEffect(() => {
    const watch = observer.current;
    if (fixedRows || !watch || !list.current) return;
    for (const row of list.current.children) watch.observe(row);
  });

  // The viewport's height now (its state may not have caught up yet, as on the first layout).
  const heightNow = () => viewport.current?.clientHeight || height;

  const moveTo = (top: number) => {
    const box = viewport.current;
    if (!box) return;
    box.scrollTop = top;
    setScrollTop(top);
  };

  useLayoutEffect(() => {
    if (followEnd) moveTo(Math.max(0, offsets.total - heightNow()));
  }, [followEnd, items, offsets.total, height]);

  useLayoutEffect(() => {
    if (activeIndex === undefined || activeIndex < 0 || activeIndex >= offsets.count || !viewport.current) return;
    const top = viewport.current.scrollTop;
    const wanted = scrollToShow(offsets, activeIndex, top, heightNow());
    if (wanted !== top) moveTo(wanted);
    // Only a move of the active row scrolls; the user's own scrolling is left alone.
  }, [activeIndex]);

  // A list that got shorter leaves the viewport lower than its end: the browser moves it back.
  useEffect(() => {
    const box = viewport.current;
    if (box && box.scrollTop !== scrollTop) setScrollTop(box.scrollTop);
  }, [items.length]);

  const rows: ReactNode[] = [];
  for (let index = start; index < end; index++) {
    const item = items[index];
    const key = rowKey(item, index);
    rows.push(
      <li key={key} data-row-key={key} role={props.role === "listbox" ? "none" : undefined} aria-setsize={items.length} aria-posinset={index + 1}>
        {renderRow(item, index)}
      </li>,
    );
  }

  return (
    <div ref={viewport} className={classNames("overflow-auto", props.className)} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
      <ul
        ref={list}
        id={props.listId}
        role={props.role === "listbox" ? "listbox" : undefined}
        aria-label={props.label}
        data-testid={props["data-testid"]}
        data-rows={items.length}
        style={{ paddingTop: offsets.offsetOf(start), paddingBottom: offsets.total - offsets.offsetOf(end) }}
      >
        {rows}
      </ul>
    </div>
  );
}
