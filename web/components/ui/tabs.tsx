"use client";
import type { LucideIcon } from "lucide-react";
import { useRef, type KeyboardEvent, type ReactNode } from "react";
import { classNames } from "./class-names";

export interface TabItem<T extends string> {
  id: T;
  label: ReactNode;
  icon?: LucideIcon;
}

export interface TabsProps<T extends string> {
  // Ties the tabs to their panels (`TabPanel` with the same `tabsId`).
  id: string;
  // Names the tab list for assistive technology.
  label: string;
  tabs: ReadonlyArray<TabItem<T>>;
  value: T;
  onChange: (value: T) => void;
  className?: string;
}

const tabId = (tabsId: string, value: string) => `${tabsId}-tab-${value}`;
const panelId = (tabsId: string, value: string) => `${tabsId}-panel-${value}`;

// A tab list: one tab in the Tab order (the chosen one); the arrow keys, Home and End move to
// another tab and choose it.
export function Tabs<T extends string>({ id, label, tabs, value, onChange, className }: TabsProps<T>) {
  const buttons = useRef(new Map<T, HTMLButtonElement>());

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const index = tabs.findIndex((tab) => tab.id === value);
    const last = tabs.length - 1;
    const next = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: last }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const wrapped = tabs[(next + tabs.length) % tabs.length];
    onChange(wrapped.id);
    buttons.current.get(wrapped.id)?.focus();
  };

  return (
    <div role="tablist" aria-label={label} onKeyDown={onKeyDown} className={classNames("flex gap-1 border-b border-foreground/10", className)}>
      {tabs.map((tab) => {
        const selected = tab.id === value;
        const Icon = tab.icon;
        return (
          <button
            key={tab.id}
            ref={(element) => {
              if (element) buttons.current.set(tab.id, element);
              else buttons.current.delete(tab.id);
            }}
            type="button"
            role="tab"
            id={tabId(id, tab.id)}
            aria-selected={selected}
            aria-controls={panelId(id, tab.id)}
            tabIndex={selected ? 0 : -1}
            onClick={() => onChange(tab.id)}
            className={classNames(
              "-mb-px inline-flex items-center gap-2 border-b-2 px-3 py-2 text-sm font-medium transition-colors",
              "focus-visible:outline-2 focus-visible:outline-accent",
              selected ? "border-accent text-foreground" : "border-transparent text-muted hover:text-foreground",
            )}
          >
            {Icon && <Icon aria-hidden className="h-4 w-4" />}
            {tab.label}
          </button>
        );
      })}
    </div>
  );
}

// The panel of one tab; rendered only while its tab is chosen.
export function TabPanel({ tabsId, value, current, children, className }: {
  tabsId: string;
  value: string;
  current: string;
  children: ReactNode;
  className?: string;
}) {
  if (value !== current) return null;
  return (
    <div role="tabpanel" id={panelId(tabsId, value)} aria-labelledby={tabId(tabsId, value)} tabIndex={0} className={classNames("outline-none", className)}>
      {children}
    </div>
  );
}
