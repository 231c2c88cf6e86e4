import type { OpsNode, OpsSummary } from "./types";

export const emptySummary = (): OpsSummary => ({
  totalTokens: 0, inputTokens: 0, outputTokens: 0, estimatedCost: 0, totalDuration: 0,
  toolCalls: 0, llmCalls: 0, widgetRenders: 0, errors: 0,
});

// Totals over a set of nodes: model calls and responses count as LLM calls and bring their tokens.
export function summarize(nodes: OpsNode[]): OpsSummary {
  const summary = emptySummary();
  for (const node of nodes) {
    summary.totalDuration += node.duration ?? 0;
    switch (node.type) {
      case "llm_call":
      case "llm_response":
        summary.llmCalls += 1;
        summary.inputTokens += node.data.inputTokens ?? 0;
        summary.outputTokens += node.data.outputTokens ?? 0;
        summary.totalTokens += node.data.totalTokens ?? 0;
        break;
      case "tool_call":
        summary.toolCalls += 1;
        break;
      case "tool_result":
        if (node.data.status === "error") summary.errors += 1;
        break;
      case "widget_render":
        summary.widgetRenders += 1;
        break;
    }
  }
  return summary;
}
