import { useOpsFlowStore } from "./store";
import type { OpsNodeData, OpsNodeType } from "./types";

// Records the steps of chat turns into the trace store, linking each step to the one before it.

// Length of a value's text, or of its JSON text.
export function valueSize(value: unknown): number {
  if (typeof value === "string") return value.length;
  return JSON.stringify(value)?.length ?? 0;
}

interface Started {
  nodeId: string;
  startedAt: number;
}

export class OpsTracker {
  private llmCall: Started | null = null;
  private toolCalls = new Map<string, Started>();
  private lastNodeId: string | null = null;

  private get store() {
    return useOpsFlowStore.getState();
  }

  // Adds a node linked from `parent` (the last node by default); it becomes the last node.
  private add(type: OpsNodeType, data: OpsNodeData, parent = this.lastNodeId): string {
    const id = this.store.addNode(type, data);
    if (parent) this.store.addEdge(parent, id);
    this.lastNodeId = id;
    return id;
  }

  private finish(started: Started, data: Partial<OpsNodeData>): void {
    this.store.updateNode(started.nodeId, { duration: Date.now() - started.startedAt });
    this.store.updateNodeData(started.nodeId, data);
  }

  startTurn(text: string, hasImage: boolean): void {
    this.llmCall = null;
    this.toolCalls.clear();
    this.lastNodeId = null;
    this.store.startTurn(text);
    this.add("user_prompt", { status: "success", label: "User", content: text, hasImage });
  }

  startLLMCall(provider: string, model: string): void {
    const startedAt = Date.now();
    const nodeId = this.add("llm_call", { status: "running", label: `${provider} / ${model}`, provider, model });
    this.llmCall = { nodeId, startedAt };
  }

  completeLLMCall(inputTokens: number, outputTokens: number): void {
    if (!this.llmCall) return;
    this.finish(this.llmCall, { status: "success", inputTokens, outputTokens, totalTokens: inputTokens + outputTokens });
    this.llmCall = null;
  }

  // Marks the model call still under way as failed; a completed call keeps its result.
  errorLLMCall(): void {
    if (!this.llmCall) return;
    this.finish(this.llmCall, { status: "error" });
    this.llmCall = null;
  }

  startToolCall(callId: string, toolName: string, toolArgs: Record<string, unknown>): void {
    const startedAt = Date.now();
    const nodeId = this.add("tool_call", { status: "running", label: toolName, toolName, toolArgs });
    this.toolCalls.set(callId, { nodeId, startedAt });
  }

  completeToolCall(callId: string, toolName: string, result: unknown, error?: string): string {
    const started = this.toolCalls.get(callId);
    if (started) this.finish(started, { status: error ? "error" : "success" });
    const data: OpsNodeData = {
      status: error ? "error" : "success",
      label: error ? "Error" : "Result",
      toolName,
      result,
      resultSize: valueSize(result),
      ...(error ? { error } : {}),
    };
    return this.add("tool_result", data, started ? started.nodeId : this.lastNodeId);
  }

  trackWidget(widgetUri: string, toolName: string, data: unknown, parentNodeId?: string): void {
    this.add(
      "widget_render",
      { status: "success", label: toolName, componentName: toolName, widgetUri, dataSize: valueSize(data) },
      parentNodeId ?? this.lastNodeId,
    );
  }

  trackResponse(content: string, tokenCount: number, parentNodeId?: string): void {
    this.add(
      "llm_response",
      { status: "success", label: "Response", content, tokenCount, hasToolCalls: false, toolCallCount: 0 },
      parentNodeId ?? this.lastNodeId,
    );
    this.store.endTurn();
  }
}

export const opsTracker = new OpsTracker();
