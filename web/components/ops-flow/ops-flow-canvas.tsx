"use client";
import "@xyflow/react/dist/style.css";
import { Background, BackgroundVariant, Controls, Panel, ReactFlow, type Edge } from "@xyflow/react";
import { Maximize2 } from "lucide-react";
import { useEffect, useMemo } from "react";
import { Button } from "@/components/ui";
import { HIGHLIGHT_COLOR, layoutTrace, useOpsFlowStore, type OpsSession } from "@/lib/ops-flow";
import { OpsLegend } from "./ops-legend";
import { OpsNodeCard, type OpsCardNode } from "./ops-node-card";
import { OpsNodeDetails } from "./ops-node-details";
import { ReplayControls } from "./replay-controls";
import { TurnSelector } from "./turn-selector";
import { useTraceReplay } from "./use-trace-replay";

// The flow canvas of a trace with its turn selector, replay, legend and node details.

export type CanvasVariant = "compact" | "expanded";

const VIEWS: Record<CanvasVariant, { zoom: number; padding: number; minZoom: number; maxZoom: number }> = {
  compact: { zoom: 0.6, padding: 0.3, minZoom: 0.5, maxZoom: 0.8 },
  expanded: { zoom: 1.5, padding: 0.2, minZoom: 1.2, maxZoom: 1.5 },
};
const MIN_ZOOM = 0.3;
const MAX_ZOOM = 2.5;
const BORDER_COLOR = "color-mix(in srgb, var(--foreground) 20%, transparent)";
const NODE_TYPES = { ops: OpsNodeCard };

export function OpsFlowCanvas({ session, variant, onExpand }: { session: OpsSession; variant: CanvasVariant; onExpand?: () => void }) {
  const selectedTurnId = useOpsFlowStore((s) => s.selectedTurnId);
  const selectedNodeId = useOpsFlowStore((s) => s.selectedNodeId);
  const { setSelectedNode, setSelectedTurn } = useOpsFlowStore.getState();
  const { replay, state } = useTraceReplay();
  const view = useMemo(() => layoutTrace(session, selectedTurnId), [session, selectedTurnId]);
  const total = view.nodes.length;

  // Selecting another turn ends the replay.
  useEffect(() => replay.reset(), [replay, selectedTurnId]);

  const shown = state.active ? view.nodes.slice(0, state.shown) : view.nodes;
  const shownIds = new Set(shown.map((p) => p.node.id));
  const nodes: OpsCardNode[] = shown.map((placed, index) => ({
    id: placed.node.id,
    type: "ops",
    position: { x: placed.x, y: placed.y },
    draggable: false,
    data: { node: placed.node, selected: placed.node.id === selectedNodeId, entering: state.active && index === state.shown - 1 },
  }));
  const edges: Edge[] = view.edges
    .filter((e) => shownIds.has(e.source) && shownIds.has(e.target))
    .map((e) => ({
      id: e.id,
      source: e.source,
      target: e.target,
      label: e.label,
      type: "smoothstep",
      animated: state.active,
      style: { strokeWidth: 1.5, stroke: state.active ? HIGHLIGHT_COLOR : BORDER_COLOR },
    }));
  const selectedNode = session.nodes.find((n) => n.id === selectedNodeId);
  const fit = VIEWS[variant];

  return (
    <div className="relative h-full w-full" data-testid={`ops-canvas-${variant}`}>
      <ReactFlow
        nodes={nodes}
        edges={edges}
        nodeTypes={NODE_TYPES}
        defaultViewport={{ x: 0, y: 0, zoom: fit.zoom }}
        fitView
        fitViewOptions={{ padding: fit.padding, minZoom: fit.minZoom, maxZoom: fit.maxZoom }}
        minZoom={MIN_ZOOM}
        maxZoom={MAX_ZOOM}
        nodesDraggable={false}
        nodesConnectable={false}
        onNodeClick={(_, node) => setSelectedNode(node.id)}
        onPaneClick={() => setSelectedNode(null)}
      >
        <Background variant={BackgroundVariant.Dots} gap={20} />
        <Controls position="bottom-right" showInteractive={false} />
        <Panel position="top-left" className="flex flex-col gap-1">
          <TurnSelector turns={session.turns} selected={selectedTurnId} disabled={state.playing} onSelect={setSelectedTurn} />
          <ReplayControls
            state={state}
            total={total}
            onPlay={() => replay.play(total)}
            onPause={() => replay.pause()}
            onReset={() => replay.reset()}
            onSpeed={(speed) => replay.setSpeed(speed)}
          />
        </Panel>
        <Panel position="bottom-left"><OpsLegend /></Panel>
        {onExpand && (
          <Panel position="top-right">
            <Button variant="secondary" size="sm" icon={Maximize2} onClick={onExpand}>Expand</Button>
          </Panel>
        )}
      </ReactFlow>
      {selectedNode && <OpsNodeDetails node={selectedNode} onClose={() => setSelectedNode(null)} />}
    </div>
  );
}
