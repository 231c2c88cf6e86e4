"use client";
import { useCallback, useEffect, useState, type RefObject } from "react";

// The divider between the tools page's two panes: dragging sets the left pane's share of the view.

export const LEFT_PANE_START = 40;
const LEFT_PANE_RANGE = { min: 5, max: 90 } as const;

// The left pane's percentage for a pointer at `x`; undefined outside the accepted range.
export function leftPanePercent(x: number, viewLeft: number, viewWidth: number): number | undefined {
  if (viewWidth <= 0) return undefined;
  const percent = ((x - viewLeft) / viewWidth) * 100;
  return percent >= LEFT_PANE_RANGE.min && percent <= LEFT_PANE_RANGE.max ? percent : undefined;
}

export function usePaneDivider(view: RefObject<HTMLElement | null>) {
  const [leftWidth, setLeftWidth] = useState(LEFT_PANE_START);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    if (!dragging) return;
    const move = (event: MouseEvent) => {
      const box = view.current?.getBoundingClientRect();
      if (!box) return;
      const percent = leftPanePercent(event.clientX, box.left, box.width);
      if (percent !== undefined) setLeftWidth(percent);
    };
    const release = () => setDragging(false);
    const previousCursor = document.body.style.cursor;
    document.body.style.cursor = "col-resize";
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", release);
    return () => {
      document.body.style.cursor = previousCursor;
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", release);
    };
  }, [dragging, view]);

  const startDragging = useCallback(() => setDragging(true), []);
  return { leftWidth, dragging, startDragging };
}
