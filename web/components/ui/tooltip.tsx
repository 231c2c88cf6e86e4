"use client";
import { cloneElement, useId, useState, type ReactElement } from "react";
import { classNames } from "./class-names";

export type TooltipSide = "top" | "right" | "bottom";

const SIDES: Record<TooltipSide, string> = {
  top: "bottom-full left-1/2 mb-2 -translate-x-1/2",
  bottom: "top-full left-1/2 mt-2 -translate-x-1/2",
  right: "left-full top-1/2 ml-2 -translate-y-1/2",
};

// A short text shown while the pointer is over the trigger or the trigger has focus; Escape hides
// it. The trigger is described by it. Without text nothing is added.
export function Tooltip({ text, side = "top", className, children }: {
  text: string | null | undefined;
  side?: TooltipSide;
  // Classes of the wrapper around the trigger ("flex w-full" for a full-width trigger).
  className?: string;
  children: ReactElement<{ "aria-describedby"?: string }>;
}) {
  const id = useId();
  const [shown, setShown] = useState(false);
  if (!text) return children;
  return (
    <span
      className={classNames("relative", className ?? "inline-flex")}
      onMouseEnter={() => setShown(true)}
      onMouseLeave={() => setShown(false)}
      onFocus={() => setShown(true)}
      onBlur={() => setShown(false)}
      onKeyDown={(event) => {
        if (event.key === "Escape") setShown(false);
      }}
    >
      {cloneElement(children, { "aria-describedby": id })}
      <span
        id={id}
        role="tooltip"
        hidden={!shown}
        className={classNames(
          "pointer-events-none absolute z-50 w-max max-w-xs rounded-md bg-foreground px-2 py-1 text-xs text-background shadow-lg",
          SIDES[side],
        )}
      >
        {text}
      </span>
    </span>
  );
}
