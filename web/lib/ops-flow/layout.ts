import type { OpsEdge, OpsNode, OpsSession } from "./types";

// Where the graph places the trace: one row per shown turn, nodes in time order along the row.

export const ROW_TOP = 80;
export const ROW_HEIGHT = 180;
export const COLUMN_LEFT = 60;
export const COLUMN_WIDTH = 200;

export interface PlacedNode {
  node: OpsNode;
  x: number;
  y: number;
}

export interface TraceView {
  nodes: PlacedNode[];
  edges: OpsEdge[];
}

// The nodes and edges shown for a turn (null for all turns), placed.
export function layoutTrace(session: OpsSession, selectedTurnId: string | null): TraceView {
  const turns = session.turns.filter((turn) => selectedTurnId === null || turn.id === selectedTurnId);
  const placed: PlacedNode[] = [];
  turns.forEach((turn, row) => {
    const nodes = session.nodes.filter((n) => n.turnId === turn.id).sort((a, b) => a.timestamp - b.timestamp);
    nodes.forEach((node, column) => placed.push({ node, x: COLUMN_LEFT + COLUMN_WIDTH * column, y: ROW_TOP + ROW_HEIGHT * row }));
  });
  const shown = new Set(placed.map((p) => p.node.id));
  return { nodes: placed, edges: session.edges.filter((e) => shown.has(e.source) && shown.has(e.target)) };
}
