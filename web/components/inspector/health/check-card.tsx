import { Badge } from "@/components/ui";
import { capitalize } from "../shared/capitalize";
import { localDateTime } from "../shared/local-time";
import type { HealthCheck } from "./health-status";
import { CheckStatusIcon, checkColour } from "./status-icons";

// One check of the single-project grid.
export function CheckCard({ check, showProject }: { check: HealthCheck; showProject: boolean }) {
  const details = check.details ?? [];
  return (
    <article data-testid="health-check" className="rounded-lg border border-foreground/10 p-4">
      <div className="flex items-center gap-2">
        <CheckStatusIcon status={check.status} className="h-5 w-5" />
        <h3 className="min-w-0 font-semibold [overflow-wrap:anywhere]">{capitalize(check.name)}</h3>
        <span className={`rounded-full bg-foreground/5 px-2 py-0.5 text-xs [overflow-wrap:anywhere] ${checkColour(check.status)}`}>{check.status}</span>
        {showProject && check.projectName && <Badge tone="accent">{check.projectName}</Badge>}
      </div>
      {check.message && <p className="mt-2 text-sm text-muted [overflow-wrap:anywhere]">{check.message}</p>}
      {details.length > 0 && (
        <div className="mt-3 text-xs">
          <p className="font-medium">Details</p>
          <dl className="mt-1 space-y-0.5">
            {details.map(([name, value], index) => (
              <div key={`${index}-${name}`} className="flex gap-2">
                {name && <dt className="text-muted">{capitalize(name)}:</dt>}
                <dd className="font-mono break-all">{value}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
      {check.timestamp && <p className="mt-3 text-xs text-muted">Last check: {localDateTime(check.timestamp)}</p>}
    </article>
  );
}
