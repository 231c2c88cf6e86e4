"use client";
import { memo } from "react";
import { CollapsibleText } from "@/components/shared/collapsible-text";
import { Badge, ClippedText, WindowedList, classNames, type BadgeTone } from "@/components/ui";
import { clippedHead, type LinesLimit } from "@/lib/text-preview";
import { countOf } from "../shared/capitalize";
import { LINE_CHARACTERS } from "./check-card";
import { HealthProblemNotice } from "./health-problem";
import { pairsOf, type CheckPair } from "./health-rows";
import type { HealthCheck, ProjectHealth } from "./health-status";
import { CheckStatusIcon, OverallStatusIcon } from "./status-icons";

const TONES: Record<string, BadgeTone> = { healthy: "success", degraded: "warning", unhealthy: "danger" };
const TINTS: Record<string, string> = { healthy: "bg-green-500/10", degraded: "bg-yellow-500/10", unhealthy: "bg-red-500/10" };
const MESSAGE_LINES: LinesLimit = { lines: 2, characters: 200 };
// A project's checks drawn at once; more are drawn a screenful at a time in a box of their own.
const CHECKS_AT_ONCE = 20;
const PAIR_ROW_PX = 64;

function SmallCheck({ check }: { check: HealthCheck }) {
  return (
    <div className="min-w-0 rounded-md border border-foreground/10 p-2 text-xs">
      <div className="flex min-w-0 items-center gap-1.5">
        <CheckStatusIcon status={check.status} className="h-3.5 w-3.5 shrink-0" />
        <ClippedText text={clippedHead(check.name, LINE_CHARACTERS)} className="font-medium" />
      </div>
      {check.message && (
        <div className="mt-1 text-muted">
          <CollapsibleText text={check.message} fileName="health-message.txt" className="[overflow-wrap:anywhere]" limit={MESSAGE_LINES} />
        </div>
      )}
    </div>
  );
}

const SmallPair = ({ pair }: { pair: CheckPair }) => (
  <div className="grid grid-cols-2 gap-2 pb-2">{pair.checks.map((check, i) => <SmallCheck key={i} check={check} />)}</div>
);

// One project's section in all-projects mode; drawn again only when its summary changed.
export const ProjectHealthCard = memo(function ProjectHealthCard({ summary }: { summary: ProjectHealth }) {
  const pairs = summary.checks.length > CHECKS_AT_ONCE ? pairsOf(summary.checks, summary.projectPath) : null;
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
      {summary.problem && <HealthProblemNotice problem={summary.problem} compact />}
      {pairs ? (
        <WindowedList items={pairs} rowKey={(pair) => pair.key} rowHeight={PAIR_ROW_PX} label={`Checks of ${summary.projectName}`}
          className="mt-3 max-h-[40vh]" renderRow={(pair) => <SmallPair pair={pair} />} />
      ) : summary.checks.length > 0 && (
        <div className="mt-3 grid grid-cols-2 gap-2">
          {summary.checks.map((check, index) => <SmallCheck key={index} check={check} />)}
        </div>
      )}
    </article>
  );
});
