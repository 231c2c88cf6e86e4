import { create } from "zustand";
import { uniqueId } from "@/lib/ids";
import { preview } from "./format";
import { emptySummary, summarize } from "./summary";
import type { OpsEdge, OpsNode, OpsNodeData, OpsNodeType, OpsSession, OpsSummary, OpsTurn } from "./types";

// The operation trace of the chat, in memory only: nodes grouped by turn, edges between them.

const PREVIEW_LENGTH = 40;

export const opsId = () => uniqueId("ops_", 7);

export interface OpsFlowStore {
  currentSession: OpsSession | null;
  currentTurnId: string | null;
  selectedTurnId: string | null;
  isOpsViewOpen: boolean;
  selectedNodeId: string | null;
  startTurn: (prompt: string) => string;
  endTurn: () => void;
  addNode: (type: OpsNodeType, data: OpsNodeData) => string;
  updateNode: (id: string, fields: Partial<Omit<OpsNode, "id" | "data">>) => void;
  updateNodeData: (id: string, data: Partial<OpsNodeData>) => void;
  addEdge: (source: string, target: string, label?: string) => void;
  clearSession: () => void;
  toggleOpsView: () => void;
  setSelectedNode: (id: string | null) => void;
  setSelectedTurn: (id: string | null) => void;
  getSummary: () => OpsSummary;
}

const newSession = (): OpsSession => ({
  id: opsId(), startTime: Date.now(), nodes: [], edges: [], turns: [], summary: emptySummary(),
});

export const useOpsFlowStore = create<OpsFlowStore>((set, get) => {
  const session = () => get().currentSession ?? newSession();
  const setNodes = (current: OpsSession, nodes: OpsNode[]) =>
    set({ currentSession: { ...current, nodes, summary: summarize(nodes) } });
  const mapNode = (id: string, change: (node: OpsNode) => OpsNode) => {
    const current = get().currentSession;
    if (!current || !current.nodes.some((n) => n.id === id)) return;
    setNodes(current, current.nodes.map((n) => (n.id === id ? change(n) : n)));
  };

  return {
    currentSession: null,
    currentTurnId: null,
    selectedTurnId: null,
    isOpsViewOpen: false,
    selectedNodeId: null,

    startTurn: (prompt) => {
      const current = session();
      const turn: OpsTurn = { id: opsId(), startTime: Date.now(), promptPreview: preview(prompt, PREVIEW_LENGTH), nodeCount: 0, hasError: false };
      set({ currentSession: { ...current, turns: [...current.turns, turn] }, currentTurnId: turn.id });
      return turn.id;
    },

    endTurn: () => {
      const { currentSession: current, currentTurnId } = get();
      if (!current || currentTurnId === null) return;
      const nodes = current.nodes.filter((n) => n.turnId === currentTurnId);
      const turns = current.turns.map((turn) => (turn.id === currentTurnId
        ? { ...turn, endTime: Date.now(), nodeCount: nodes.length, hasError: nodes.some((n) => n.data.status === "error") }
        : turn));
      set({ currentSession: { ...current, turns }, currentTurnId: null });
    },

    addNode: (type, data) => {
      if (!get().currentSession) set({ currentSession: newSession() });
      if (get().currentTurnId === null) {
        get().startTurn(type === "user_prompt" ? data.content || "New conversation" : "Continuation");
      }
      const current = get().currentSession!;
      const node: OpsNode = { id: opsId(), type, timestamp: Date.now(), data, turnId: get().currentTurnId! };
      setNodes(current, [...current.nodes, node]);
      return node.id;
    },

    updateNode: (id, fields) => mapNode(id, (node) => ({ ...node, ...fields })),
    updateNodeData: (id, data) => mapNode(id, (node) => ({ ...node, data: { ...node.data, ...data } })),

    addEdge: (source, target, label) => {
      const current = get().currentSession;
      if (!current) return;
      const id = `edge_${source}_${target}`;
      if (current.edges.some((e) => e.id === id)) return;
      const turnId = current.nodes.find((n) => n.id === source)?.turnId ?? get().currentTurnId;
      const edge: OpsEdge = { id, source, target, animated: false, turnId, ...(label !== undefined ? { label } : {}) };
      set({ currentSession: { ...current, edges: [...current.edges, edge] } });
    },

    clearSession: () => set({ currentSession: null, currentTurnId: null, selectedTurnId: null, selectedNodeId: null }),
    toggleOpsView: () => set({ isOpsViewOpen: !get().isOpsViewOpen }),
    setSelectedNode: (selectedNodeId) => set({ selectedNodeId }),
    setSelectedTurn: (selectedTurnId) => set({ selectedTurnId, selectedNodeId: null }),

    getSummary: () => {
      const { currentSession: current, selectedTurnId } = get();
      if (!current) return emptySummary();
      return summarize(selectedTurnId === null ? current.nodes : current.nodes.filter((n) => n.turnId === selectedTurnId));
    },
  };
});
