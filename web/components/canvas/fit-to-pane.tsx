"use client";
import { useReactFlow, type FitViewOptions } from "@xyflow/react";
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

// A margin of 0.15 of the graph's size in all (0.065 of the pane on each side, so that 1 / 1.15 of
// the pane is left to the graph), and on the right at least the width of the zoom controls, which
// lie over the pane's bottom right corner.
const MARGIN_SHARE = 0.065;
const CONTROLS_CLEARANCE_PX = 64;

export function fitOptionsFor(width: number, height: number): FitViewOptions {
  const x = Math.floor(width * MARGIN_SHARE);
  const y = Math.floor(height * MARGIN_SHARE);
  return { padding: { top: y, bottom: y, left: x, right: Math.max(x, CONTROLS_CLEARANCE_PX) } };
}

const DEFAULT_FIT = fitOptionsFor(0, 0);

// The fitting of the graph's pane, kept to the pane's size.
export function usePaneFit(pane: RefObject<HTMLElement | null>): FitViewOptions {
  const [options, setOptions] = useState(DEFAULT_FIT);
  useLayoutEffect(() => {
    const box = pane.current;
    if (!box) return;
    const measure = () => setOptions((held) => {
      const next = fitOptionsFor(box.clientWidth, box.clientHeight);
      return JSON.stringify(next) === JSON.stringify(held) ? held : next;
    });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(measure);
    watch.observe(box);
    return () => watch.disconnect();
  }, [pane]);
  return options;
}

// Inside the graph: fits it to the pane again whenever the pane's size changes (the window was
// resized), so that no node is cut and none lies under the zoom controls.
// The first size the pane is measured at is the canvas's own first fit.
export function RefitOnResize({ options }: { options: FitViewOptions }) {
  const { fitView } = useReactFlow();
  const previous = useRef(options);
  useEffect(() => {
    const before = previous.current;
    previous.current = options;
    if (before === options || before === DEFAULT_FIT) return;
    const frame = requestAnimationFrame(() => void fitView(options));
    return () => cancelAnimationFrame(frame);
  }, [options, fitView]);
  return null;
}
