"use client";
import { useStudioStore } from "@/lib/stores";
import { formatDuration, passRate, useTestCaseStore } from "@/lib/test-cases";
import { StatusBadge } from "./status-badge";

const Figure = ({ label, value }: { label: string; value: string | number }) => (
  <div className="rounded border border-foreground/10 p-3">
    <p className="text-xs text-muted">{label}</p>
    <p className="text-lg font-semibold">{value}</p>
  </div>
);

export function ResultsView() {
  const history = useTestCaseStore((s) => s.runHistory);
  const cases = useTestCaseStore((s) => s.testCases);
  const models = useStudioStore((s) => s.models);
  const count = (status: string) => history.filter((r) => r.status === status).length;
  const modelName = (id: string) => models.find((m) => m.id === id)?.name ?? id.split("/").pop();
  return (
    <section aria-label="Results & Runs" className="flex flex-1 flex-col gap-4 overflow-auto p-6">
      <div className="grid grid-cols-4 gap-3">
        <Figure label="Total Runs" value={history.length} />
        <Figure label="Passed" value={count("passed")} />
        <Figure label="Failed" value={count("failed")} />
        <Figure label="Pass Rate" value={`${passRate(history)}%`} />
      </div>
      {history.length === 0 ? (
        <p className="text-sm text-muted">No test runs yet. Run tests to see results here.</p>
      ) : (
        <table className="text-left text-sm">
          <thead><tr><th>Test Case</th><th>Status</th><th>Model</th><th>Duration</th><th>Time</th></tr></thead>
          <tbody>
            {history.slice(0, 50).map((run, i) => (
              <tr key={i}>
                <td>{cases.find((c) => c.id === run.testCaseId)?.title ?? "Unknown test"}</td>
                <td><StatusBadge status={run.status} /></td>
                <td>{modelName(run.model)}</td>
                <td>{formatDuration(run.duration)}</td>
                <td>{new Date(run.timestamp).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" })}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
