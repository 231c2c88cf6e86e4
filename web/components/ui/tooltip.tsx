"use client";
import { cloneElement, useEffect, useId, useLayoutEffect, useRef, useState, type CSSProperties, type ReactElement } from "react";
import { createPortal } from "react-dom";
import { classNames } from "./class-names";

export type TooltipSide = "top" | "right" | "bottom";

const GAP_PX = 8;
// How close to the window's edges a tooltip may come.
const MARGIN_PX = 4;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

// Where a bubble of the given size goes beside its trigger, kept inside the window.
export function tooltipPosition(side: TooltipSide, trigger: Box, bubble: { width: number; height: number }, view: { width: number; height: number }) {
  const centreX = trigger.left + trigger.width / 2 - bubble.width / 2;
  const centreY = trigger.top + trigger.height / 2 - bubble.height / 2;
  const wanted = side === "right"
    ? { left: trigger.right + GAP_PX, top: centreY }
    : side === "top"
      ? { left: centreX, top: trigger.top - GAP_PX - bubble.height }
      : { left: centreX, top: trigger.bottom + GAP_PX };
  const clamp = (value: number, size: number, room: number) => Math.max(MARGIN_PX, Math.min(value, room - size - MARGIN_PX));
  return { left: clamp(wanted.left, bubble.width, view.width), top: clamp(wanted.top, bubble.height, view.height) };
}

// A short text shown while the pointer is over the trigger or the trigger has focus; Escape hides
// it. The trigger is described by it. The bubble is drawn above the whole page, so no scrolling or
// clipping parent cuts it. Without text nothing is added.
export function Tooltip({ text, side = "top", className, children }: {
  text: string | null | undefined;
  side?: TooltipSide;
  // Classes of the wrapper around the trigger ("flex w-full" for a full-width trigger).
  className?: string;
  children: ReactElement<{ "aria-describedby"?: string }>;
}) {
  const id = useId();
  const [shown, setShown] = useState(false);
  const [mounted, setMounted] = useState(false);
  const [position, setPosition] = useState<CSSProperties>({ left: 0, top: 0 });
  const trigger = useRef<HTMLSpanElement>(null);
  const bubble = useRef<HTMLSpanElement>(null);

  useEffect(() => setMounted(true), []);
  useLayoutEffect(() => {
    if (!shown || !trigger.current || !bubble.current) return;
    const size = bubble.current.getBoundingClientRect();
    setPosition(tooltipPosition(side, trigger.current.getBoundingClientRect(), size, { width: window.innerWidth, height: window.innerHeight }));
  }, [shown, side, text]);

  if (!text) return children;
  return (
    <span
      ref={trigger}
      className={className ?? "inline-flex"}
      onMouseEnter={() => setShown(true)}
      onMouseLeave={() => setShown(false)}
      onFocus={() => setShown(true)}
      onBlur={() => setShown(false)}
      onKeyDown={(event) => {
        if (event.key === "Escape") setShown(false);
      }}
    >
      {cloneElement(children, { "aria-describedby": id })}
      {mounted && createPortal(
        <span
          ref={bubble}
          id={id}
          role="tooltip"
          hidden={!shown}
          style={position}
          className="pointer-events-none fixed z-[100] w-max max-w-xs rounded-md bg-foreground px-2 py-1 text-xs text-background shadow-lg"
        >
          {text}
        </span>,
        document.body,
      )}
    </span>
  );
}
