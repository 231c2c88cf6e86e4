"use client";
import { useLayoutEffect, useRef, type RefObject, type TextareaHTMLAttributes } from "react";

// Text areas that grow with their lines are fitted together: every area due for a fit in one
// update has its height freed first, then all are measured (one layout for all of them), then
// their heights are set. A form of thousands of fields so costs one layout, not one per field.

const px = (value: string) => Number.parseFloat(value) || 0;

const due = new Set<HTMLTextAreaElement>();
const rowLimits = new WeakMap<HTMLTextAreaElement, number>();
let fitQueued = false;

function fitDueAreas(): void {
  fitQueued = false;
  const areas = [...due].filter((area) => area.isConnected);
  due.clear();
  for (const area of areas) area.style.height = "auto";
  const sizes = areas.map((area) => {
    const style = getComputedStyle(area);
    const border = px(style.borderTopWidth) + px(style.borderBottomWidth);
    const line = px(style.lineHeight) || px(style.fontSize) * 1.25;
    const frame = px(style.paddingTop) + px(style.paddingBottom) + border;
    return { content: area.scrollHeight + border, highest: line * (rowLimits.get(area) ?? 1) + frame };
  });
  areas.forEach((area, i) => {
    const { content, highest } = sizes[i];
    if (!content) {
      area.style.height = "";
      return;
    }
    area.style.height = `${Math.min(content, highest)}px`;
    area.style.overflowY = content > highest ? "auto" : "hidden";
  });
}

// Fits `area` before the page is next drawn, together with every other area due.
function queueFit(area: HTMLTextAreaElement): void {
  due.add(area);
  if (fitQueued) return;
  fitQueued = true;
  queueMicrotask(fitDueAreas);
}

// The areas of a form are as wide as the form: they are fitted again when the form's width
// changes, watched by one observer on the form, not one per area (an observer of thousands of
// areas weighs on every frame, and lets each one go in time of its whole list).
// `shown` says when the holder is drawn.
export function useRefitOnWidth(holder: RefObject<HTMLElement | null>, shown: boolean): void {
  useLayoutEffect(() => {
    const box = holder.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    let width: number | undefined;
    const watch = new ResizeObserver(([entry]) => {
      const before = width;
      width = entry.contentRect.width;
      if (before === undefined || before === width) return;
      for (const area of box.querySelectorAll("textarea")) if (area.value !== "" && rowLimits.has(area)) queueFit(area);
    });
    watch.observe(box);
    return () => watch.disconnect();
  }, [holder, shown]);
}

export type GrowingTextAreaProps = TextareaHTMLAttributes<HTMLTextAreaElement> & {
  maxRows: number;
  value: string;
  // Why the text cannot be sent (the form's own validation refuses it); none when it can.
  customValidity?: string;
};

// A text area one line high that grows with its lines, wrapped ones too, up to `maxRows` (then it
// scrolls); it fits again when the width of its form changes (`useRefitOnWidth`). An empty one
// keeps its one line unmeasured.
export function GrowingTextArea({ maxRows, value, customValidity, ...rest }: GrowingTextAreaProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const fitted = useRef(false);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    rowLimits.set(element, maxRows);
    if (fitted.current || value !== "") queueFit(element);
    fitted.current = true;
  }, [value, maxRows]);
  useLayoutEffect(() => {
    area.current?.setCustomValidity(customValidity ?? "");
  }, [customValidity]);
  return <textarea ref={area} value={value} aria-invalid={customValidity ? true : undefined} {...rest} />;
}
