import { Badge, ClippedText, classNames, type BadgeTone } from "@/components/ui";
import { countOf } from "../shared/capitalize";
import type { ProjectHealth } from "./health-status";
import { CheckStatusIcon, OverallStatusIcon } from "./status-icons";

const TONES: Record<string, BadgeTone> = { healthy: "success", degraded: "warning", unhealthy: "danger" };
const TINTS: Record<string, string> = { healthy: "bg-green-500/10", degraded: "bg-yellow-500/10", unhealthy: "bg-red-500/10" };

// One project's section in all-projects mode.
export function ProjectHealthCard({ summary }: { summary: ProjectHealth }) {
  return (
    <article data-testid="project-health" className="rounded-lg border border-foreground/10 p-4">
      <div className="flex items-center gap-3">
        <div className={classNames("rounded-md p-2", TINTS[summary.overallStatus] ?? "bg-foreground/5")}>
          <OverallStatusIcon status={summary.overallStatus} className="h-5 w-5" />
        </div>
        <div className="min-w-0 flex-1">
          <ClippedText as="p" text={summary.projectName} className="font-semibold" />
          <ClippedText as="p" text={summary.projectPath} className="text-xs text-muted" />
        </div>
        <Badge tone={TONES[summary.overallStatus] ?? "neutral"}>{summary.overallStatus}</Badge>
        <span className="text-xs text-muted">{countOf(summary.checks.length, "check")}</span>
      </div>
      {summary.checks.length > 0 && (
        <div className="mt-3 grid grid-cols-2 gap-2">
          {summary.checks.map((check, index) => (
            <div key={`${check.name}-${index}`} className="min-w-0 rounded-md border border-foreground/10 p-2 text-xs">
              <div className="flex items-center gap-1.5">
                <CheckStatusIcon status={check.status} className="h-3.5 w-3.5" />
                <ClippedText text={check.name} className="font-medium" />
              </div>
              {check.message && <p className="mt-1 text-muted">{check.message}</p>}
            </div>
          ))}
        </div>
      )}
    </article>
  );
}
