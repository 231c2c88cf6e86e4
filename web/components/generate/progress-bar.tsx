import { classNames } from "@/components/ui";

export function ProgressBar({ percent, failed }: { percent: number; failed: boolean }) {
  return (
    <div role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent} className="h-2 w-full overflow-hidden rounded-full bg-foreground/10">
      <div className={classNames("h-full transition-all", failed ? "bg-red-500" : "bg-accent")} style={{ width: `${percent}%` }} />
    </div>
  );
}
