"use client";
import { Pause, Play, RotateCcw } from "lucide-react";
import { IconButton } from "@/components/ui";
import { REPLAY_SPEEDS, type ReplaySpeed, type ReplayState } from "@/lib/ops-flow";

export function ReplayControls({ state, total, onPlay, onPause, onReset, onSpeed }: {
  state: ReplayState;
  total: number;
  onPlay: () => void;
  onPause: () => void;
  onReset: () => void;
  onSpeed: (speed: ReplaySpeed) => void;
}) {
  const shown = state.active ? state.shown : total;
  return (
    <div className="flex items-center gap-1 rounded-md bg-background/90 px-1 py-0.5 text-xs shadow">
      {state.playing
        ? <IconButton icon={Pause} label="Pause" size="sm" onClick={onPause} />
        : <IconButton icon={Play} label="Play" size="sm" onClick={onPlay} disabled={total === 0} />}
      <IconButton icon={RotateCcw} label="Reset" size="sm" onClick={onReset} />
      <div className="h-1 w-16 overflow-hidden rounded bg-foreground/10" aria-hidden>
        <div className="h-full bg-accent" style={{ width: `${total ? (shown / total) * 100 : 0}%` }} />
      </div>
      <span aria-label="Replay progress">{shown}/{total}</span>
      <select
        aria-label="Replay speed"
        className="rounded bg-transparent text-xs"
        value={state.speed}
        onChange={(event) => onSpeed(event.target.value as ReplaySpeed)}
      >
        {REPLAY_SPEEDS.map((s) => <option key={s.label} value={s.label}>{s.label}</option>)}
      </select>
    </div>
  );
}
