// Where the canvas draws the server's items: one agent node in the middle, prompts top left,
// resources top right, tools and then tasks in rows below, each joined to the agent by an edge.
// Of a long group of resources or prompts only the first are drawn, then one card with the count
// of the rest, so that no list can hold the canvas.

type Item = Record<string, unknown>;

export type CanvasNodeKind = "agent" | "tool" | "task" | "resource" | "prompt" | "more";
export type CanvasFilter = "all" | "tool" | "task" | "resource" | "prompt";
type ItemKind = Exclude<CanvasNodeKind, "agent" | "more">;
// The groups drawn up to a limit, with a card for the rest.
export type CappedGroup = "resource" | "prompt";

export const NODE_COLOURS: Record<ItemKind, string> = {
  tool: "#14b8a6",
  task: "#8b5cf6",
  resource: "#6366f1",
  prompt: "#f59e0b",
};

export const AGENT_NODE_ID = "agent-root";
export const AGENT_LABEL = "QuellWork Agent";
export const CANVAS_TOOL_LIMIT = 20;
// Resources and prompts drawn at most, each.
export const CANVAS_GROUP_LIMIT = 20;

const TASK_KEYWORDS = ["task", "job", "run", "execute", "queue", "schedule", "trigger", "dispatch", "workflow", "pipeline", "batch"];
const COLUMN_STEP = 225;
const ROW_STEP = 145;
// The rows start here unless the groups above them reach further down.
const TOOL_ROWS_Y = 570;
const TOP_GROUPS_Y = -30;
// From the last tool row to the task row; with one row of tools the tasks sit at 790.
const TASK_ROW_GAP = 220;

export interface CanvasNode {
  id: string;
  type: CanvasNodeKind;
  position: { x: number; y: number };
  // A "more" card names its group and the number of items not drawn.
  data: { kind: CanvasNodeKind; item: Item; label?: string; group?: CappedGroup; hidden?: number };
  draggable: boolean;
}

export interface CanvasEdge {
  id: string;
  source: string;
  target: string;
  animated: boolean;
  style: { stroke: string; strokeWidth: number; opacity: number };
  markerEnd: { type: "arrowclosed"; width: number; height: number; color: string };
}

const lower = (value: unknown) => (typeof value === "string" ? value.toLowerCase() : "");

// A tool is drawn as a task when its name or description mentions one of the task words.
export function isTaskTool(tool: Item): boolean {
  const name = lower(tool.name);
  const description = lower(tool.description);
  return TASK_KEYWORDS.some((word) => name.includes(word) || description.includes(word));
}

const slot = (origin: [number, number], columns: number, i: number) =>
  ({ x: origin[0] + (i % columns) * COLUMN_STEP, y: origin[1] + ROW_STEP * Math.floor(i / columns) });

function placeRows(items: Item[], kind: ItemKind, origin: [number, number], columns: number, id: (item: Item) => string): CanvasNode[] {
  return items.map((item, i) => ({ id: `${kind}-${id(item)}`, type: kind, position: slot(origin, columns, i), data: { kind, item }, draggable: true }));
}

// The first items of a group and, when there are more, a card with their number in the next slot.
function placeCapped(items: Item[], kind: CappedGroup, origin: [number, number], columns: number, id: (item: Item) => string): CanvasNode[] {
  const nodes = placeRows(items.slice(0, CANVAS_GROUP_LIMIT), kind, origin, columns, id);
  const hidden = items.length - CANVAS_GROUP_LIMIT;
  if (hidden <= 0) return nodes;
  const more: CanvasNode = {
    id: `more-${kind}`, type: "more", position: slot(origin, columns, CANVAS_GROUP_LIMIT),
    data: { kind: "more", item: {}, group: kind, hidden }, draggable: true,
  };
  return [...nodes, more];
}

// The slots a group takes on the canvas.
const slotsOf = (count: number) => Math.min(count, CANVAS_GROUP_LIMIT + 1);

export function layoutCanvas(tools: Item[], resources: Item[] = [], prompts: Item[] = []): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const taskTools = tools.filter(isTaskTool);
  const plainTools = tools.filter((tool) => !isTaskTool(tool));
  const name = (item: Item) => String(item.name);
  const agent: CanvasNode = {
    id: AGENT_NODE_ID, type: "agent", position: { x: 536, y: 286 }, data: { kind: "agent", item: {}, label: AGENT_LABEL }, draggable: true,
  };
  // Each group starts below the rows of the groups above it, so that no two cards overlap.
  const rows = (count: number, columns: number) => Math.ceil(count / columns);
  const toolsY = Math.max(TOOL_ROWS_Y, TOP_GROUPS_Y + ROW_STEP * Math.max(rows(slotsOf(prompts.length), 2), rows(slotsOf(resources.length), 2)));
  const tasksY = toolsY + ROW_STEP * Math.max(rows(plainTools.length, 4) - 1, 0) + TASK_ROW_GAP;
  const nodes = [
    agent,
    ...placeCapped(prompts, "prompt", [-80, TOP_GROUPS_Y], 2, name),
    ...placeCapped(resources, "resource", [850, TOP_GROUPS_Y], 2, (item) => String(item.uri)),
    ...placeRows(plainTools, "tool", [600 - (COLUMN_STEP * Math.min(plainTools.length, 4)) / 2 + 80, toolsY], 4, name),
    ...placeRows(taskTools, "task", [600 - (COLUMN_STEP * Math.min(taskTools.length, 3)) / 2, tasksY], 3, name),
  ];
  const edges = nodes.slice(1).filter((node) => node.type !== "more").map((node): CanvasEdge => {
    const colour = NODE_COLOURS[node.type as ItemKind];
    return {
      id: `e-root-${node.id}`,
      source: AGENT_NODE_ID,
      target: node.id,
      animated: true,
      style: { stroke: colour, strokeWidth: 1.5, opacity: 0.25 },
      markerEnd: { type: "arrowclosed", width: 14, height: 14, color: colour },
    };
  });
  return { nodes, edges };
}

// The agent, the nodes of the chosen kind (with the card of its rest) and the edges that end at them.
export function filterCanvas<N extends { id: string; type?: string; data?: { group?: string } }, E extends { target: string }>(nodes: N[], edges: E[], filter: CanvasFilter) {
  if (filter === "all") return { nodes, edges };
  const shown = nodes.filter((node) => node.id === AGENT_NODE_ID || node.type === filter || node.data?.group === filter);
  const ids = new Set(shown.map((node) => node.id));
  return { nodes: shown, edges: edges.filter((edge) => ids.has(edge.target)) };
}

export function filterCounts(tools: Item[], resources: Item[], prompts: Item[]): Record<CanvasFilter, number> {
  const tasks = tools.filter(isTaskTool).length;
  return { all: tools.length + resources.length + prompts.length, tool: tools.length - tasks, task: tasks, resource: resources.length, prompt: prompts.length };
}
