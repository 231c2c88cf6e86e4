import type { HealthProblem } from "./health-status";

// Says that a health record, or some of its checks, could not be read, why, and the head of
// what was read, as text.
export function HealthProblemNotice({ problem, compact = false }: { problem: HealthProblem; compact?: boolean }) {
  const size = problem.characters === undefined ? "" : ` of ${problem.characters.toLocaleString("en-US")}`;
  return (
    <section role="status" data-testid="health-problem" className={compact ? "mt-3 text-xs" : "rounded-lg border border-red-500/30 p-4 text-sm"}>
      <p className="font-medium text-red-500">{problem.partly ? "Some health checks could not be read" : "The health record could not be read"}</p>
      <p className="text-muted [overflow-wrap:anywhere]" data-testid="health-problem-reason">{problem.reason}</p>
      <p className="mt-2 text-xs text-muted">
        {problem.cut ? `The first ${problem.head.length.toLocaleString("en-US")}${size} characters read:` : "What was read:"}
      </p>
      <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded bg-foreground/5 p-2 font-mono text-xs [overflow-wrap:anywhere]" data-testid="health-problem-head">
        {problem.head}
      </pre>
    </section>
  );
}
