// The records of the operation trace: one node per step of a chat turn, edges between steps.

export type OpsNodeType = "user_prompt" | "llm_call" | "tool_call" | "tool_result" | "widget_render" | "llm_response";
export type OpsStatus = "pending" | "running" | "success" | "error";

export interface OpsNodeData {
  status: OpsStatus;
  label: string;
  content?: string;
  hasImage?: boolean;
  provider?: string;
  model?: string;
  inputTokens?: number;
  outputTokens?: number;
  totalTokens?: number;
  toolName?: string;
  toolArgs?: Record<string, unknown>;
  result?: unknown;
  error?: string;
  resultSize?: number;
  componentName?: string;
  widgetUri?: string;
  dataSize?: number;
  tokenCount?: number;
  hasToolCalls?: boolean;
  toolCallCount?: number;
}

export interface OpsNode {
  id: string;
  type: OpsNodeType;
  timestamp: number;
  data: OpsNodeData;
  turnId: string;
  duration?: number;
}

export interface OpsEdge {
  id: string;
  source: string;
  target: string;
  label?: string;
  animated: boolean;
  turnId: string | null;
}

export interface OpsTurn {
  id: string;
  startTime: number;
  promptPreview: string;
  nodeCount: number;
  hasError: boolean;
  endTime?: number;
}

export interface OpsSummary {
  totalTokens: number;
  inputTokens: number;
  outputTokens: number;
  estimatedCost: number;
  totalDuration: number;
  toolCalls: number;
  llmCalls: number;
  widgetRenders: number;
  errors: number;
}

export interface OpsSession {
  id: string;
  startTime: number;
  nodes: OpsNode[];
  edges: OpsEdge[];
  turns: OpsTurn[];
  summary: OpsSummary;
}

export const NODE_TYPES: Record<OpsNodeType, { label: string; color: string }> = {
  user_prompt: { label: "Prompt", color: "#3B82F6" },
  llm_call: { label: "LLM", color: "#8B5CF6" },
  tool_call: { label: "Tool", color: "#F97316" },
  tool_result: { label: "Result", color: "#22C55E" },
  widget_render: { label: "Widget", color: "#06B6D4" },
  llm_response: { label: "Response", color: "#F59E0B" },
};

export const NODE_TYPE_ORDER = Object.keys(NODE_TYPES) as OpsNodeType[];

export const STATUS_COLORS: Record<OpsStatus, string> = {
  pending: "#71717a",
  running: "#6366f1",
  success: "#22c55e",
  error: "#ef4444",
};

export const HIGHLIGHT_COLOR = "#6366f1";
