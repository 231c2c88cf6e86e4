import { formatDuration, formatTokens, type OpsSummary } from "@/lib/ops-flow";

// Under the compact canvas: tokens, time and errors on one line.
export function CompactSummary({ summary }: { summary: OpsSummary }) {
  return (
    <p aria-label="Summary" className="flex gap-1 px-2 py-1 text-xs text-muted">
      <span>{formatTokens(summary.totalTokens)} tokens</span>
      <span>·</span>
      <span>{formatDuration(summary.totalDuration)}</span>
      {summary.errors > 0 && <span className="text-red-500">{summary.errors} err</span>}
    </p>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex flex-col">
      <dt className="text-muted">{label}</dt>
      <dd className="font-semibold">{value}</dd>
    </div>
  );
}

export function FullSummary({ summary }: { summary: OpsSummary }) {
  return (
    <dl aria-label="Summary" className="flex flex-wrap gap-6 text-sm">
      <Figure
        label="Tokens"
        value={`${formatTokens(summary.totalTokens)} (${formatTokens(summary.inputTokens)} in / ${formatTokens(summary.outputTokens)} out)`}
      />
      <Figure label="LLM" value={String(summary.llmCalls)} />
      <Figure label="Tools" value={String(summary.toolCalls)} />
      <Figure label="Widgets" value={String(summary.widgetRenders)} />
      {summary.errors > 0 && <Figure label="Errors" value={String(summary.errors)} />}
      <Figure label="Duration" value={formatDuration(summary.totalDuration)} />
    </dl>
  );
}
