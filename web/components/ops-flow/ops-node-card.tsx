"use client";
import { Handle, Position, type NodeProps, type Node } from "@xyflow/react";
import { useEffect, useRef } from "react";
import { countOf, formatSize, formatTokens, NODE_TYPES, preview, STATUS_COLORS, type OpsNode } from "@/lib/ops-flow";
import { visibleNameText } from "@/lib/visible-name";

export type OpsCardData = { node: OpsNode; selected: boolean; entering: boolean };
export type OpsCardNode = Node<OpsCardData, "ops">;

const ENTER_FRAMES: Keyframe[] = [
  { transform: "scale(0.85) translateY(-10px)", opacity: 0 },
  { transform: "scale(1) translateY(0)", opacity: 1 },
];

function cardLines(node: OpsNode): { title: string; lines: string[] } {
  const data = node.data;
  switch (node.type) {
    case "user_prompt":
      return { title: "Prompt", lines: [preview(data.content ?? "", 40), ...(data.hasImage ? ["Image attached"] : [])] };
    case "llm_call":
      return { title: "LLM Call", lines: [data.model ?? "", ...(data.totalTokens !== undefined ? [`${formatTokens(data.totalTokens)} tokens`] : [])] };
    case "tool_call":
      return { title: "Tool", lines: [visibleNameText(data.toolName ?? ""), countOf(Object.keys(data.toolArgs ?? {}).length, "arg")] };
    case "tool_result":
      return { title: "Result", lines: [data.status === "error" ? "Error" : "Success", formatSize(data.resultSize ?? 0)] };
    case "widget_render":
      return { title: "Widget", lines: [data.componentName ?? ""] };
    case "llm_response":
      return { title: "Response", lines: [data.content ? preview(data.content, 50) : "Empty response", `${data.tokenCount ?? 0} tokens`] };
  }
}

// A node of the operation graph: its type's colour, a status dot and a few lines of text.
export function OpsNodeCard({ data }: NodeProps<OpsCardNode>) {
  const { node, selected, entering } = data;
  const card = useRef<HTMLDivElement>(null);
  const color = NODE_TYPES[node.type].color;
  const { title, lines } = cardLines(node);

  useEffect(() => {
    const element = card.current;
    if (entering && element && typeof element.animate === "function") element.animate(ENTER_FRAMES, { duration: 300, easing: "ease-out" });
  }, [entering]);

  return (
    <div
      ref={card}
      data-testid="ops-node"
      data-node-type={node.type}
      className="w-40 rounded-lg border bg-background px-3 py-2 text-xs shadow-sm"
      style={{ borderColor: color, boxShadow: selected ? `0 0 0 2px ${color}` : undefined }}
    >
      <Handle type="target" position={Position.Left} className="!opacity-0" />
      <div className="flex items-center justify-between gap-2">
        <span className="font-semibold" style={{ color }}>{title}</span>
        <span
          aria-label={node.data.status}
          className={`h-2 w-2 rounded-full ${node.data.status === "running" ? "animate-pulse" : ""}`}
          style={{ backgroundColor: STATUS_COLORS[node.data.status] }}
        />
      </div>
      {lines.map((line, i) => (
        <div key={i} className={`truncate ${i === 0 ? "text-foreground" : "text-muted"}`}>{line}</div>
      ))}
      <Handle type="source" position={Position.Right} className="!opacity-0" />
    </div>
  );
}
