import { AlertTriangle, CheckCircle2 } from "lucide-react";
import { classNames } from "@/components/ui";
import type { SystemEnvironment } from "@/lib/bridge";

const CHIPS = ["nodejs", "npm", "npx", "python3", "vscode", "cursor"] as const;

type StripTone = "critical" | "no-ide" | "ok";

export function environmentTone(report: SystemEnvironment): StripTone {
  if (!report.critical_tools_ok) return "critical";
  return report.overall_status.includes("no IDE") ? "no-ide" : "ok";
}

const TONES: Record<StripTone, string> = {
  critical: "border-red-500/40 bg-red-500/10 text-red-600 dark:text-red-400",
  "no-ide": "border-amber-500/40 bg-amber-500/10 text-amber-700 dark:text-amber-400",
  ok: "border-emerald-500/40 bg-emerald-500/10 text-emerald-700 dark:text-emerald-400",
};

// The tools the creation needs: the overall state, then one chip per tool.
export function EnvironmentStrip({ report, checking }: { report: SystemEnvironment | null; checking: boolean }) {
  if (checking) {
    return <div aria-busy="true" className="h-10 animate-pulse rounded-lg bg-foreground/5" data-testid="environment-strip" />;
  }
  if (!report) return null;
  const tone = environmentTone(report);
  const Icon = tone === "critical" ? AlertTriangle : CheckCircle2;
  return (
    <div data-testid="environment-strip" data-tone={tone} className={classNames("flex flex-wrap items-center gap-2 rounded-lg border px-3 py-2 text-xs", TONES[tone])}>
      <Icon aria-hidden className="h-4 w-4" />
      <span className="font-medium">{report.overall_status}</span>
      <span className="flex flex-wrap gap-1.5">
        {CHIPS.map((key) => {
          const tool = report[key];
          return (
            <span
              key={key}
              data-installed={tool.installed}
              title={tool.version ?? undefined}
              className={classNames(
                "rounded-full px-2 py-0.5",
                tool.installed ? "bg-emerald-500/20 text-foreground" : "bg-foreground/5 text-muted line-through",
              )}
            >
              {tool.name}
            </span>
          );
        })}
      </span>
    </div>
  );
}
