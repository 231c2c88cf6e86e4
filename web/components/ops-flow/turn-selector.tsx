"use client";
import { classNames } from "@/components/ui";
import type { OpsTurn } from "@/lib/ops-flow";

const chip = (active: boolean) =>
  classNames("rounded px-2 py-0.5 text-xs disabled:opacity-50", active ? "bg-accent text-white" : "bg-foreground/10 text-foreground");

// "All" and one numbered button per turn; a turn with an error is marked.
export function TurnSelector({ turns, selected, disabled, onSelect }: {
  turns: OpsTurn[];
  selected: string | null;
  disabled: boolean;
  onSelect: (id: string | null) => void;
}) {
  return (
    <div role="group" aria-label="Turns" className="flex flex-wrap gap-1">
      <button type="button" className={chip(selected === null)} disabled={disabled} onClick={() => onSelect(null)}>All</button>
      {turns.map((turn, i) => (
        <button
          key={turn.id}
          type="button"
          title={turn.promptPreview}
          aria-pressed={selected === turn.id}
          className={classNames(chip(selected === turn.id), turn.hasError && "ring-1 ring-red-500")}
          disabled={disabled}
          onClick={() => onSelect(turn.id)}
        >
          {i + 1}{turn.hasError ? " !" : ""}
        </button>
      ))}
    </div>
  );
}
