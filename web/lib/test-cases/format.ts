import type { TestRun } from "./test-case";

export const formatDuration = (ms: number) => (ms < 1000 ? `${ms}ms` : `${(ms / 1000).toFixed(1)}s`);

// Passed runs as a whole percentage of all runs; 0 without runs.
export const passRate = (runs: TestRun[]) =>
  runs.length ? Math.round((runs.filter((r) => r.status === "passed").length / runs.length) * 100) : 0;
