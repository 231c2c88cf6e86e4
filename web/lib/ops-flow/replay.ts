// Replay of a trace: reveals one more node per interval until all are shown.

export const REPLAY_SPEEDS = [
  { label: "0.5x", intervalMs: 2000 },
  { label: "1x", intervalMs: 1000 },
  { label: "2x", intervalMs: 500 },
  { label: "4x", intervalMs: 250 },
] as const;

export type ReplaySpeed = (typeof REPLAY_SPEEDS)[number]["label"];
export const DEFAULT_REPLAY_SPEED: ReplaySpeed = "1x";

export interface ReplayState {
  // Replaying at all (playing or paused); when false everything is shown.
  active: boolean;
  playing: boolean;
  shown: number;
  total: number;
  speed: ReplaySpeed;
}

const intervalOf = (speed: ReplaySpeed) => REPLAY_SPEEDS.find((s) => s.label === speed)!.intervalMs;

export class TraceReplay {
  private state: ReplayState = { active: false, playing: false, shown: 0, total: 0, speed: DEFAULT_REPLAY_SPEED };
  private timer: ReturnType<typeof setInterval> | null = null;
  private listeners = new Set<() => void>();

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  snapshot = () => this.state;

  private update(fields: Partial<ReplayState>): void {
    this.state = { ...this.state, ...fields };
    this.listeners.forEach((listener) => listener());
  }

  private stopTimer(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  private startTimer(): void {
    this.stopTimer();
    this.timer = setInterval(() => {
      const shown = this.state.shown + 1;
      if (shown >= this.state.total) {
        this.stopTimer();
        this.update({ shown: this.state.total, playing: false });
      } else {
        this.update({ shown });
      }
    }, intervalOf(this.state.speed));
  }

  // Starts from no node shown, or resumes a paused replay.
  play(total: number): void {
    if (total === 0) return;
    const resume = this.state.active && !this.state.playing && this.state.shown < total;
    this.update({ active: true, playing: true, total, shown: resume ? this.state.shown : 0 });
    this.startTimer();
  }

  pause(): void {
    this.stopTimer();
    this.update({ playing: false });
  }

  // Leaves the replay: everything is shown again.
  reset(): void {
    this.stopTimer();
    this.update({ active: false, playing: false, shown: 0 });
  }

  setSpeed(speed: ReplaySpeed): void {
    this.update({ speed });
    if (this.state.playing) this.startTimer();
  }

  dispose(): void {
    this.stopTimer();
    this.listeners.clear();
  }
}
