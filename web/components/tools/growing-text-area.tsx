"use client";
import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from "react";

// Text areas that grow with their lines are fitted together: every area due for a fit in one
// update has its height freed first, then all are measured (one layout for all of them), then
// their heights are set. A form of thousands of fields so costs one layout, not one per field.

const px = (value: string) => Number.parseFloat(value) || 0;

const due = new Set<HTMLTextAreaElement>();
const rowLimits = new WeakMap<HTMLTextAreaElement, number>();
const seenWidths = new WeakMap<HTMLTextAreaElement, number>();
let fitQueued = false;
let widthWatch: ResizeObserver | undefined;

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

// One observer for all areas: an area whose width changed has other wrapped lines.
function watchWidth(area: HTMLTextAreaElement): () => void {
  if (typeof ResizeObserver === "undefined") return () => {};
  widthWatch ??= new ResizeObserver((entries) => {
    for (const { target, contentRect } of entries) {
      const area = target as HTMLTextAreaElement;
      const before = seenWidths.get(area);
      seenWidths.set(area, contentRect.width);
      if (before !== undefined && before !== contentRect.width) queueFit(area);
    }
  });
  widthWatch.observe(area);
  return () => {
    widthWatch?.unobserve(area);
    seenWidths.delete(area);
  };
}

export type GrowingTextAreaProps = TextareaHTMLAttributes<HTMLTextAreaElement> & {
  maxRows: number;
  value: string;
  // Why the text cannot be sent (the form's own validation refuses it); none when it can.
  customValidity?: string;
};

// A text area one line high that grows with its lines, wrapped ones too, up to `maxRows` (then it
// scrolls); it fits again when its width changes. An empty one keeps its one line unmeasured.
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
  useLayoutEffect(() => (area.current ? watchWidth(area.current) : undefined), []);
  useLayoutEffect(() => {
    area.current?.setCustomValidity(customValidity ?? "");
  }, [customValidity]);
  return <textarea ref={area} value={value} aria-invalid={customValidity ? true : undefined} {...rest} />;
}
