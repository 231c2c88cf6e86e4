"use client";
import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from "react";

const px = (value: string) => Number.parseFloat(value) || 0;

// The height that shows `area`'s wrapped lines whole, up to `maxRows` lines (then it scrolls).
function fitHeight(area: HTMLTextAreaElement, maxRows: number): void {
  const style = getComputedStyle(area);
  const border = px(style.borderTopWidth) + px(style.borderBottomWidth);
  const frame = px(style.paddingTop) + px(style.paddingBottom) + border;
  const line = px(style.lineHeight) || px(style.fontSize) * 1.25;
  area.style.height = "auto";
  const content = area.scrollHeight + border;
  if (!content) {
    area.style.height = "";
    return;
  }
  const highest = line * maxRows + frame;
  area.style.height = `${Math.min(content, highest)}px`;
  area.style.overflowY = content > highest ? "auto" : "hidden";
}

export type GrowingTextAreaProps = TextareaHTMLAttributes<HTMLTextAreaElement> & {
  maxRows: number;
  value: string;
  // Why the text cannot be sent (the form's own validation refuses it); none when it can.
  customValidity?: string;
};

// A text area one line high that grows with its lines, wrapped ones too, up to `maxRows`; it
// fits again when its width changes.
export function GrowingTextArea({ maxRows, value, customValidity, ...rest }: GrowingTextAreaProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    if (area.current) fitHeight(area.current, maxRows);
  }, [value, maxRows]);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fitHeight(element, maxRows);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [maxRows]);
  useLayoutEffect(() => {
    area.current?.setCustomValidity(customValidity ?? "");
  }, [customValidity]);
  return <textarea ref={area} value={value} aria-invalid={customValidity ? true : undefined} {...rest} />;
}
