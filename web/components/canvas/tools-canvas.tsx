"use client";
import "@xyflow/react/dist/style.css";
import { Background, BackgroundVariant, Controls, ReactFlow, useNodesState, type Edge, type Node } from "@xyflow/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { classNames } from "@/components/ui";
import { useTheme } from "@/components/theme";
import { filterCanvas, filterCounts, layoutCanvas, type CanvasFilter } from "./canvas-layout";
import { RefitOnResize, usePaneFit } from "./fit-to-pane";
import { NODE_CARDS } from "./node-cards";

type Item = Record<string, unknown>;

export interface ToolsCanvasProps {
  tools: Item[];
  resources?: Item[];
  prompts?: Item[];
  onToolClick: (tool: Item) => void;
  onResourceClick: (resource: Item) => void;
  onPromptClick: (prompt: Item) => void;
}

const FILTERS: Array<[CanvasFilter, string]> = [["all", "All"], ["tool", "Tools"], ["task", "Tasks"], ["resource", "Resources"], ["prompt", "Prompts"]];

// The server's items as a graph; dragged positions last while the same nodes are shown.
export default function ToolsCanvas({ tools, resources = [], prompts = [], onToolClick, onResourceClick, onPromptClick }: ToolsCanvasProps) {
  const [filter, setFilter] = useState<CanvasFilter>("all");
  const layout = useMemo(() => layoutCanvas(tools, resources, prompts), [tools, resources, prompts]);
  const shown = useMemo(() => filterCanvas(layout.nodes, layout.edges, filter), [layout, filter]);
  const shownIds = shown.nodes.map((n) => n.id).join("\n");
  const [nodes, setNodes, onNodesChange] = useNodesState<Node>(shown.nodes as unknown as Node[]);
  const counts = filterCounts(tools, resources, prompts);
  const { theme } = useTheme();
  const pane = useRef<HTMLDivElement>(null);
  const fit = usePaneFit(pane);

  useEffect(() => {
    setNodes(shown.nodes as unknown as Node[]);
    // Only a change of the shown node ids puts the nodes back at their layout positions.
  }, [shownIds]);

  const click = (_event: unknown, node: Node) => {
    const item = (node.data as { item: Item }).item;
    if (node.type === "tool" || node.type === "task") onToolClick(item);
    else if (node.type === "resource") onResourceClick(item);
    else if (node.type === "prompt") onPromptClick(item);
  };

  return (
    <div className="flex h-full w-full flex-col" data-testid="tools-canvas">
      {/* A row of its own above the graph, so that no node ever lies under it. */}
      <div className="flex shrink-0 gap-1 px-3 py-2" role="toolbar" aria-label="Filter">
        {FILTERS.map(([value, text]) => (
          <button key={value} type="button" aria-pressed={filter === value} onClick={() => setFilter(value)}
            className={classNames("rounded px-2 py-1 text-xs", filter === value ? "bg-teal-500 text-white" : "bg-zinc-500/10")}>
            {text}{counts[value] > 0 ? ` ${counts[value]}` : ""}
          </button>
        ))}
      </div>
      <div ref={pane} className="min-h-0 flex-1" data-testid="canvas-graph">
        <ReactFlow nodes={nodes} edges={shown.edges as unknown as Edge[]} nodeTypes={NODE_CARDS}
          onNodesChange={onNodesChange}
          onNodeClick={click} fitView fitViewOptions={fit} minZoom={0.2} maxZoom={2} proOptions={{ hideAttribution: true }}>
          <Background variant={BackgroundVariant.Dots} gap={24} size={1} color={theme === "dark" ? "#27272a" : "#e4e4e7"} />
          <Controls position="bottom-right" showInteractive={false} fitViewOptions={fit} />
          <RefitOnResize options={fit} />
        </ReactFlow>
      </div>
    </div>
  );
}
