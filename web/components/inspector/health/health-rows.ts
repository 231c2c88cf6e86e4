import type { HealthCheck } from "./health-status";

// The checks of a two-column grid drawn a row at a time: each row holds two checks (the last one
// or two), under a key that stays with its place.
export interface CheckPair {
  key: string;
  checks: HealthCheck[];
}

export function pairsOf(checks: HealthCheck[], keyPrefix = ""): CheckPair[] {
  const pairs: CheckPair[] = [];
  for (let i = 0; i < checks.length; i += 2) pairs.push({ key: `${keyPrefix}#${i / 2}`, checks: checks.slice(i, i + 2) });
  return pairs;
}

// Whether two rows hold the same checks (as drawn): a row whose checks are unchanged is not drawn again.
export const samePair = (a: CheckPair, b: CheckPair) =>
  a.key === b.key && a.checks.length === b.checks.length && a.checks.every((check, i) => check === b.checks[i]);
