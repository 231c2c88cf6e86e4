import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WindowedList } from "@/components/ui";
import { measuredOffsets, uniformOffsets, visibleRows } from "@/components/ui/row-offsets";

// The document here lays nothing out: the viewport's height and the rows' heights are given, and
// the resize observer reports the sizes the test sets.
const VIEWPORT_PX = 300;
const ROW_PX = 30;

class TestResizeObserver {
  static all: TestResizeObserver[] = [];
  observed = new Set<Element>();
  constructor(private readonly callback: ResizeObserverCallback) {
    TestResizeObserver.all.push(this);
  }
  observe(element: Element) { this.observed.add(element); }
  unobserve(element: Element) { this.observed.delete(element); }
  disconnect() { this.observed.clear(); }
  // Reports `height` for the rows whose keys are given.
  report(heights: Record<string, number>) {
    const entries = [...this.observed]
      .filter((el) => (el as HTMLElement).dataset.rowKey! in heights)
      .map((target) => ({ target, borderBoxSize: [{ blockSize: heights[(target as HTMLElement).dataset.rowKey!], inlineSize: 100 }] }));
    act(() => this.callback(entries as unknown as ResizeObserverEntry[], this as unknown as ResizeObserver));
  }
}

beforeEach(() => {
  TestResizeObserver.all = [];
  vi.stubGlobal("ResizeObserver", TestResizeObserver);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(VIEWPORT_PX);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const names = (count: number) => Array.from({ length: count }, (_, i) => `item ${i}`);
const shownRows = () => screen.queryAllByRole("listitem").map((row) => row.textContent);
const viewportOf = (list: HTMLElement) => list.parentElement!;
const padding = (list: HTMLElement) => [parseFloat(list.style.paddingTop), parseFloat(list.style.paddingBottom)];

function scrollTo(list: HTMLElement, top: number) {
  const box = viewportOf(list);
  box.scrollTop = top;
  fireEvent.scroll(box);
}

function Names({ items, followEnd, activeIndex }: { items: string[]; followEnd?: boolean; activeIndex?: number }) {
  return (
    <WindowedList items={items} rowKey={(item) => item} renderRow={(item) => item} rowHeight={ROW_PX}
      label="Names" data-testid="names" followEnd={followEnd} activeIndex={activeIndex} />
  );
}

describe("windowed list", () => {
  it("draws only the rows that meet the viewport, with the space of the others kept", () => {
    render(<Names items={names(100_000)} />);
    const list = screen.getByTestId("names");
    // The viewport and a margin of 320 px each side: rows 0 to 20.
    expect(shownRows()).toEqual(names(21));
    expect(padding(list)).toEqual([0, (100_000 - 21) * ROW_PX]);
    expect(list.getAttribute("aria-label")).toBe("Names");
    expect(screen.getAllByRole("listitem")[0].getAttribute("aria-setsize")).toBe("100000");

    scrollTo(list, 50_000 * ROW_PX);
    const rows = shownRows();
    expect(rows[0]).toBe(`item ${50_000 - 11}`);
    expect(rows.length).toBeLessThan(40);
    expect(rows).toContain("item 50000");
    expect(padding(list)[0]).toBe((50_000 - 11) * ROW_PX);
    expect(screen.getByText("item 50000").closest("li")!.getAttribute("aria-posinset")).toBe("50001");
  });

  it("places later rows after the measured heights of rows that grew", () => {
    render(<Names items={names(1000)} />);
    const list = screen.getByTestId("names");
    const [observer] = TestResizeObserver.all;
    observer.report({ "item 2": 330 });
    scrollTo(list, 30 * ROW_PX);
    // Rows after row 2 lie 300 px lower: the margin above the viewport now begins in row 9.
    expect(shownRows()[0]).toBe("item 9");
    expect(shownRows().at(-1)).toBe("item 40");
    expect(padding(list)).toEqual([9 * ROW_PX + 300, 1000 * ROW_PX + 300 - (41 * ROW_PX + 300)]);
    // A row out of view keeps the height it was last drawn with.
    observer.report({ "item 19": 2 * ROW_PX, "item 2": ROW_PX });
    expect(shownRows().at(-1)).toBe("item 39");
    expect(padding(list)).toEqual([9 * ROW_PX + 300, 1000 * ROW_PX + 330 - (40 * ROW_PX + 330)]);
  });

  it("keeps a height with its item when the list is filtered", () => {
    const { rerender } = render(<Names items={names(100)} />);
    TestResizeObserver.all[0].report({ "item 5": 300 });
    rerender(<Names items={names(100).filter((name) => name !== "item 0")} />);
    scrollTo(screen.getByTestId("names"), 2000);
    const list = screen.getByTestId("names");
    const first = Number(shownRows()[0]!.split(" ")[1]);
    // Row k (k > 5) now starts at (k - 1) * 30 + 270.
    expect(padding(list)[0]).toBe((first - 1) * ROW_PX + 270);
  });

  it("scrolls the active row into view and leaves a row in view where it is", () => {
    const { rerender } = render(<Names items={names(1000)} activeIndex={0} />);
    const list = screen.getByTestId("names");
    rerender(<Names items={names(1000)} activeIndex={500} />);
    expect(viewportOf(list).scrollTop).toBe(501 * ROW_PX - VIEWPORT_PX);
    expect(shownRows()).toContain("item 500");
    rerender(<Names items={names(1000)} activeIndex={495} />);
    expect(viewportOf(list).scrollTop).toBe(501 * ROW_PX - VIEWPORT_PX);
    rerender(<Names items={names(1000)} activeIndex={10} />);
    expect(viewportOf(list).scrollTop).toBe(10 * ROW_PX);
  });

  it("follows the end while asked to, as rows arrive", () => {
    function Growing() {
      const [items, setItems] = useState(names(50));
      return (
        <>
          <button type="button" onClick={() => setItems(names(items.length + 50))}>more</button>
          <Names items={items} followEnd />
        </>
      );
    }
    render(<Growing />);
    const list = screen.getByTestId("names");
    expect(viewportOf(list).scrollTop).toBe(50 * ROW_PX - VIEWPORT_PX);
    expect(shownRows().at(-1)).toBe("item 49");
    fireEvent.click(screen.getByText("more"));
    expect(viewportOf(list).scrollTop).toBe(100 * ROW_PX - VIEWPORT_PX);
    expect(shownRows().at(-1)).toBe("item 99");
  });

  it("shows the last rows of a list that got shorter while scrolled far down", () => {
    const { rerender } = render(<Names items={names(10_000)} />);
    scrollTo(screen.getByTestId("names"), 9_000 * ROW_PX);
    rerender(<Names items={names(20)} />);
    expect(shownRows()).toEqual(names(20));
  });
});

describe("row offsets", () => {
  it.each([
    ["uniform", uniformOffsets(10, 20)],
    ["measured", measuredOffsets(10, () => 20)],
  ])("%s rows find the rows in view the same way", (_name, offsets) => {
    expect(offsets.total).toBe(200);
    expect(visibleRows(offsets, 0, 50, 0)).toEqual({ start: 0, end: 3 });
    expect(visibleRows(offsets, 45, 50, 0)).toEqual({ start: 2, end: 5 });
    expect(visibleRows(offsets, 1000, 50, 0)).toEqual({ start: 7, end: 10 });
    expect(visibleRows(offsets, 0, 50, 1000)).toEqual({ start: 0, end: 10 });
  });

  it("finds the row at a point among rows of differing heights", () => {
    const offsets = measuredOffsets(4, (i) => [10, 100, 10, 10][i]);
    expect([0, 9, 10, 109, 110, 125, 500].map(offsets.indexAt)).toEqual([0, 0, 1, 1, 2, 3, 3]);
    expect(visibleRows(measuredOffsets(0, () => 10), 0, 100, 10)).toEqual({ start: 0, end: 0 });
  });
});
