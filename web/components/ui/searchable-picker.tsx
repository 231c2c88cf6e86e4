"use client";
import { Check, ChevronDown } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useListSearch } from "@/lib/list-search";
import { classNames } from "./class-names";
import { SearchField } from "./search-field";
import { WindowedList } from "./windowed-list";

export interface SearchablePickerProps {
  // The id of the button, for a label's `htmlFor`.
  id?: string;
  name?: string;
  value: string;
  options: readonly string[];
  // Shown while nothing is chosen, and the list's first entry, which clears the choice.
  emptyChoice: string;
  required?: boolean;
  onChange: (value: string) => void;
  className?: string;
}

const OPTION_PX = 32;
const PAGE_ROWS = 10;
const MOVES: Record<string, (active: number) => number> = {
  ArrowDown: (active) => active + 1,
  ArrowUp: (active) => active - 1,
  PageDown: (active) => active + PAGE_ROWS,
  PageUp: (active) => active - PAGE_ROWS,
};
const valueText = (value: string) => [value];

// A choice among as many values as a schema likes: a button that opens a search field over the
// values, of which only those in view are drawn. Arrows move, Enter chooses, Escape closes. A
// required picker with no choice stops its form's submission, as a required selection list does.
export function SearchablePicker({ id, name, value, options, emptyChoice, required = false, onChange, className }: SearchablePickerProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [active, setActive] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const found = useListSearch(options, valueText, search);
  // The empty choice first, then the values that match.
  const entries = useMemo(() => ["", ...found], [found]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const show = () => {
    setSearch("");
    setActive(Math.max(0, options.indexOf(value) + 1));
    setOpen(true);
  };

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  const choose = (chosen: string) => {
    onChange(chosen);
    close();
  };

  const onSearchKey = (event: KeyboardEvent) => {
    const move = MOVES[event.key];
    if (move) {
      event.preventDefault();
      setActive(Math.min(entries.length - 1, Math.max(0, move(active))));
    } else if (event.key === "Enter") {
      event.preventDefault();
      choose(entries[active]);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === "Tab") {
      setOpen(false);
    }
  };

  return (
    <div ref={box} className={classNames("relative", className)} data-testid="searchable-picker">
      <button
        ref={button}
        id={id}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={(e) => {
          if (!open && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
            e.preventDefault();
            show();
          }
        }}
        className="flex h-9 w-full items-center gap-2 rounded-md border border-foreground/15 bg-background px-3 text-left text-sm outline-none focus:border-accent"
      >
        <span className={classNames("min-w-0 flex-1 truncate", value === "" && "text-muted")} title={value || undefined}>{value || emptyChoice}</span>
        <span className="shrink-0 text-xs text-muted">{options.length.toLocaleString("en-US")}</span>
        <ChevronDown aria-hidden className={classNames("h-4 w-4 shrink-0 transition-transform", open && "rotate-180")} />
      </button>
      {/* Takes part in the form's validation in the button's place; never focused by Tab. */}
      <input
        tabIndex={-1}
        aria-hidden
        name={name}
        required={required}
        value={value}
        onChange={() => {}}
        onFocus={() => button.current?.focus()}
        className="pointer-events-none absolute inset-x-0 top-0 h-9 w-full opacity-0"
      />
      {open && (
        <div className="absolute inset-x-0 top-10 z-30 flex flex-col gap-2 rounded-md border border-foreground/15 bg-background p-2 shadow-lg" data-testid="picker-panel">
          <SearchField
            label="Search values..."
            value={search}
            onChange={(text) => {
              setSearch(text);
              setActive(text === "" ? 0 : 1);
            }}
            className="h-9"
            inputProps={{
              autoFocus: true,
              role: "combobox",
              "aria-expanded": true,
              "aria-controls": listId,
              "aria-activedescendant": `${listId}-${active}`,
              onKeyDown: onSearchKey,
            }}
          >
            <span className="shrink-0 text-xs text-muted" data-testid="picker-count">
              {found.length === options.length ? options.length.toLocaleString("en-US") : `${found.length.toLocaleString("en-US")} of ${options.length.toLocaleString("en-US")}`}
            </span>
          </SearchField>
          <WindowedList
            items={entries}
            rowKey={(entry, index) => (index === 0 ? "" : `v:${entry}`)}
            renderRow={(entry, index) => (
              <div
                role="option"
                id={`${listId}-${index}`}
                aria-selected={entry === value}
                onMouseDown={(e) => e.preventDefault()}
                onMouseMove={() => index !== active && setActive(index)}
                onClick={() => choose(entry)}
                className={classNames(
                  "flex h-8 cursor-pointer items-center gap-2 rounded px-2 text-sm",
                  index === active && "bg-foreground/10",
                  index === 0 && "text-muted",
                )}
              >
                <Check aria-hidden className={classNames("h-3.5 w-3.5 shrink-0", entry !== value && "invisible")} />
                <span className="min-w-0 flex-1 truncate" title={entry || undefined}>{index === 0 ? emptyChoice : entry}</span>
              </div>
            )}
            rowHeight={OPTION_PX}
            fixedRows
            role="listbox"
            listId={listId}
            label={emptyChoice}
            activeIndex={active}
            className="max-h-80"
          />
          {found.length === 0 && <p className="px-2 pb-1 text-sm text-muted">No matching values</p>}
        </div>
      )}
    </div>
  );
}
