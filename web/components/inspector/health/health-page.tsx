"use client";
import { RefreshCw } from "lucide-react";
import { memo, useMemo } from "react";
import { WidgetErrorBoundary } from "@/components/shared/widget-error-boundary";
import { Button, WindowedList } from "@/components/ui";
import { capitalize, countOf } from "../shared/capitalize";
import { usePageConnection } from "../shared/use-page-connection";
import { CheckCard } from "./check-card";
import { HealthProblemNotice } from "./health-problem";
import { pairsOf, samePair, type CheckPair } from "./health-rows";
import { ProjectHealthCard } from "./project-health-card";
import { OverallStatusIcon } from "./status-icons";
import { useHealth } from "./use-health";

// Estimates for rows not drawn yet; each drawn row is measured.
const CHECK_ROW_PX = 160;
const PROJECT_ROW_PX = 120;

// Two checks side by side, drawn again only when one of them changed.
const CheckRow = memo(function CheckRow({ pair, showProject }: { pair: CheckPair; showProject: boolean }) {
  return (
    <div className="grid grid-cols-2 gap-4 pb-4">
      {pair.checks.map((check, index) => (
        <WidgetErrorBoundary key={index} label="Health check" fallback={<UnshownCheck />}>
          <CheckCard check={check} showProject={showProject} />
        </WidgetErrorBoundary>
      ))}
    </div>
  );
}, (before, after) => before.showProject === after.showProject && samePair(before.pair, after.pair));

// The checks a framework server publishes as "health://checks", with one overall verdict. The
// cards are drawn a screenful at a time, whatever the number of checks.
export function HealthPage() {
  const { isAllMode } = usePageConnection();
  const { checks, summaries, problem, loading, overallStatus, refresh } = useHealth();
  const pairs = useMemo(() => pairsOf(checks), [checks]);

  return (
    <main className="flex h-screen flex-col gap-6 p-8" data-testid="health-page">
      <header className="flex items-center justify-between">
        <h1 className="text-2xl font-semibold">Health</h1>
        <Button icon={RefreshCw} busy={loading} onClick={() => void refresh()}>Refresh</Button>
      </header>

      <section className="flex items-center gap-4 rounded-lg border border-foreground/10 p-6" data-testid="health-summary">
        <OverallStatusIcon status={overallStatus} className="h-12 w-12" />
        <div>
          <p className="text-xl font-semibold">{capitalize(overallStatus)}</p>
          <p className="text-sm text-muted">{problem && checks.length === 0 ? "No health checks read" : `${countOf(checks.length, "health check")} configured`}</p>
        </div>
      </section>

      {isAllMode && summaries.length > 0 ? (
        <section className="flex min-h-0 flex-1 flex-col gap-3">
          <h2 className="text-lg font-semibold">Per-Project Health Status</h2>
          <WindowedList items={summaries} rowKey={(summary) => summary.projectPath} rowHeight={PROJECT_ROW_PX} label="Projects" className="min-h-0 flex-1"
            renderRow={(summary) => (
              <div className="pb-3">
                <WidgetErrorBoundary label="Health card" fallback={<UnshownCheck />}>
                  <ProjectHealthCard summary={summary} />
                </WidgetErrorBoundary>
              </div>
            )} />
        </section>
      ) : loading && checks.length === 0 && !problem ? (
        <div className="grid grid-cols-2 gap-4" aria-busy="true">
          {[0, 1].map((i) => <div key={i} className="h-32 animate-pulse rounded-lg bg-foreground/5" />)}
        </div>
      ) : problem && checks.length === 0 ? (
        <HealthProblemNotice problem={problem} />
      ) : checks.length === 0 ? (
        <div className="py-12 text-center">
          <p className="font-medium">No health checks configured</p>
          <p className="text-sm text-muted">Add health checks using the @HealthCheck decorator</p>
        </div>
      ) : (
        <>
          {problem && <HealthProblemNotice problem={problem} />}
            <WindowedList items={pairs} rowKey={(pair) => pair.key} rowHeight={CHECK_ROW_PX} label="Health checks" data-testid="health-checks"
            className="min-h-0 flex-1" renderRow={(pair) => <CheckRow pair={pair} showProject={isAllMode} />} />
        </>
      )}
    </main>
  );
}

// Stands in for a card that failed to draw; the other cards stay.
function UnshownCheck() {
  return <p data-testid="health-check-unshown" className="rounded-lg border border-red-500/30 p-4 text-sm text-red-500">This check could not be shown</p>;
}
