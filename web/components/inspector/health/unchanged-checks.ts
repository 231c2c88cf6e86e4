import type { HealthCheck, HealthProblem, ProjectHealth } from "./health-status";

// What a refresh keeps of the checks drawn before: a check that reads as before stays the object
// it was, and a list in which nothing changed stays the list it was, so that the page draws again
// only the cards of checks that changed (the page refreshes itself every 30 s).

const sameDetails = (a: HealthCheck["details"], b: HealthCheck["details"]) =>
  a === b || (a !== undefined && b !== undefined && a.length === b.length && a.every(([name, value], i) => name === b[i][0] && value === b[i][1]));

function sameCheck(a: HealthCheck, b: HealthCheck): boolean {
  return a.name === b.name && a.status === b.status && a.message === b.message && a.timestamp === b.timestamp
    && a.projectName === b.projectName && a.projectPath === b.projectPath && sameDetails(a.details, b.details);
}

export const sameProblem = (a: HealthProblem | undefined, b: HealthProblem | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.reason === b.reason && a.head === b.head && a.cut === b.cut && a.characters === b.characters);

// The checks of the new load, by place: each unchanged one as drawn before.
export function keepUnchangedChecks(before: HealthCheck[], after: HealthCheck[]): HealthCheck[] {
  const kept = after.map((check, i) => (i < before.length && sameCheck(before[i], check) ? before[i] : check));
  return kept.length === before.length && kept.every((check, i) => check === before[i]) ? before : kept;
}

// The project summaries of the new load, each with its unchanged checks (by project).
export function keepUnchangedSummaries(before: ProjectHealth[], after: ProjectHealth[]): ProjectHealth[] {
  const earlier = new Map(before.map((summary) => [summary.projectPath, summary]));
  const kept = after.map((summary) => {
    const old = earlier.get(summary.projectPath);
    if (!old) return summary;
    const checks = keepUnchangedChecks(old.checks, summary.checks);
    const same = checks === old.checks && old.projectName === summary.projectName && old.isConnected === summary.isConnected
      && old.overallStatus === summary.overallStatus && sameProblem(old.problem, summary.problem);
    return same ? old : { ...summary, checks };
  });
  return kept.length === before.length && kept.every((summary, i) => summary === before[i]) ? before : kept;
}
