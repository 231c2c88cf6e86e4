// Where the rows of a windowed list lie: each row is as high as estimated unless it was measured
// otherwise, and only the rows that meet the viewport (with a margin) are drawn.

export interface RowOffsets {
  count: number;
  total: number;
  // Top of row `index` (`count` gives the bottom of the last row).
  offsetOf: (index: number) => number;
  // The row that holds the point `y` (clamped to the rows).
  indexAt: (y: number) => number;
}

// Rows of one height: nothing to add up, whatever the count.
export function uniformOffsets(count: number, rowHeight: number): RowOffsets {
  return {
    count,
    total: count * rowHeight,
    offsetOf: (index) => index * rowHeight,
    indexAt: (y) => Math.min(Math.max(0, Math.floor(y / rowHeight)), Math.max(0, count - 1)),
  };
}

// Rows whose height `heightAt` answers (the estimate for rows never measured).
export function measuredOffsets(count: number, heightAt: (index: number) => number): RowOffsets {
  const tops = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) tops[i + 1] = tops[i] + heightAt(i);
  return {
    count,
    total: tops[count],
    offsetOf: (index) => tops[index],
    indexAt: (y) => {
      // The last row whose top is at or above y.
      let low = 0;
      let high = Math.max(0, count - 1);
      while (low < high) {
        const mid = (low + high + 1) >> 1;
        if (tops[mid] <= y) low = mid;
        else high = mid - 1;
      }
      return low;
    },
  };
}

export interface RowRange {
  // First row drawn and one past the last.
  start: number;
  end: number;
}

// The rows that meet [top, top + height], widened by `margin` pixels each side. A top past the
// end (the list just got shorter) is read as the last screenful.
export function visibleRows(offsets: RowOffsets, top: number, height: number, margin: number): RowRange {
  if (offsets.count === 0) return { start: 0, end: 0 };
  const clampedTop = Math.max(0, Math.min(top, offsets.total - height));
  const start = offsets.indexAt(clampedTop - margin);
  const last = offsets.indexAt(clampedTop + height + margin);
  return { start, end: Math.min(offsets.count, last + 1) };
}

// The scroll position that brings row `index` into a viewport of `height` from `top`, moving as
// little as possible; `top` itself when the row is already in view.
export function scrollToShow(offsets: RowOffsets, index: number, top: number, height: number): number {
  const rowTop = offsets.offsetOf(index);
  const rowBottom = offsets.offsetOf(index + 1);
  if (rowTop < top) return rowTop;
  if (rowBottom > top + height) return Math.max(0, rowBottom - height);
  return top;
}
