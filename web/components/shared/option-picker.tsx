"use client";
import { Check, ChevronDown } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { classNames } from "@/components/ui";

export interface PickerOption {
  id: string;
  label: string;
  subLabel?: string;
  badge?: string;
  icon?: ReactNode;
}

export interface PickerGroup {
  label: string;
  options: PickerOption[];
}

export interface OptionPickerProps {
  value: string;
  onChange: (id: string) => void;
  groups: PickerGroup[];
  placeholder?: string;
  placement?: "bottom" | "top";
}

const GAP_PX = 8;

// A grouped drop-down whose list is drawn in the page's top layer, clear of clipping parents.
export function OptionPicker({ value, onChange, groups, placeholder = "Select an option", placement = "bottom" }: OptionPickerProps) {
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<React.CSSProperties>({});
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const chosen = groups.flatMap((g) => g.options).find((o) => o.id === value);

  const place = useCallback(() => {
    const box = button.current?.getBoundingClientRect();
    if (!box) return;
    setPosition(placement === "bottom"
      ? { left: box.left, width: box.width, top: box.bottom + GAP_PX }
      : { left: box.left, width: box.width, bottom: window.innerHeight - box.top + GAP_PX });
  }, [placement]);

  useLayoutEffect(() => {
    if (open) place();
  }, [open, place]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !list.current?.contains(target)) setOpen(false);
    };
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    document.addEventListener("mousedown", onPress);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
      document.removeEventListener("mousedown", onPress);
    };
  }, [open, place]);

  return (
    <>
      <button
        ref={button}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex w-full items-center gap-2 rounded-md border border-foreground/10 bg-background px-3 py-2 text-left text-sm"
      >
        {chosen?.icon}
        <span className="flex-1 truncate">{chosen ? chosen.label : placeholder}</span>
        {chosen?.badge && <span className="rounded bg-foreground/10 px-1.5 text-xs">{chosen.badge}</span>}
        <ChevronDown className={classNames("h-4 w-4 transition-transform", open && "rotate-180")} aria-hidden />
      </button>
      {open && createPortal(
        <div ref={list} role="listbox" style={{ position: "fixed", maxHeight: 320, ...position }}
          className="z-50 overflow-y-auto rounded-md border border-foreground/10 bg-background py-1 shadow-lg">
          {groups.map((group, index) => (
            <div key={group.label} className={classNames(index > 0 && "border-t border-foreground/10")}>
              <div className="px-3 pt-2 pb-1 text-xs uppercase tracking-wide text-muted">{group.label}</div>
              {group.options.map((option) => (
                <button
                  key={option.id}
                  type="button"
                  role="option"
                  aria-selected={option.id === value}
                  onClick={() => {
                    onChange(option.id);
                    setOpen(false);
                  }}
                  className={classNames("flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm", option.id === value && "bg-accent/10")}
                >
                  {option.icon}
                  <span className="flex-1">
                    <span className="block">{option.label}</span>
                    {option.subLabel && <span className="block text-xs text-muted">{option.subLabel}</span>}
                  </span>
                  {option.badge && <span className="rounded bg-foreground/10 px-1.5 text-xs">{option.badge}</span>}
                  {option.id === value && <Check className="h-4 w-4" aria-hidden />}
                </button>
              ))}
            </div>
          ))}
        </div>,
        document.body,
      )}
    </>
  );
}
