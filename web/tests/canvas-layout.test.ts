import { describe, expect, it } from "vitest";
import { filterCanvas, filterCounts, isTaskTool, layoutCanvas } from "@/components/canvas/canvas-layout";

const tool = (name: string, description = "") => ({ name, description, inputSchema: { type: "object" } });
const positionsOf = (tools: Array<Record<string, unknown>>, kind: string) =>
  layoutCanvas(tools).nodes.filter((n) => n.type === kind).map((n) => [n.id, n.position.x, n.position.y]);

describe("canvas layout", () => {
  it.each([
    ["rerun_report", "", true],
    ["summarize", "Summarizes a BATCH of files", true],
    ["queue-status", "", true],
    ["add", "Adds two numbers", false],
    ["echo", "Echoes the input back", false],
  ])("%s / %s is a task node: %s", (name, description, task) => {
    expect(isTaskTool(tool(name, description))).toBe(task);
  });

  it("places five tools in rows of four and a single task centred below them", () => {
    const tools = ["a", "b", "c", "d", "e"].map((n) => tool(n));
    expect(positionsOf(tools, "tool")).toEqual([
      ["tool-a", 230, 570], ["tool-b", 455, 570], ["tool-c", 680, 570], ["tool-d", 905, 570], ["tool-e", 230, 715],
    ]);
    expect(positionsOf([tool("run_job")], "task")).toEqual([["task-run_job", 487.5, 790]]);
  });

  it("joins every item to the agent in its kind's colour, and a filter keeps the agent and that kind", () => {
    const { nodes, edges } = layoutCanvas(
      [tool("add"), tool("run_job")], [{ name: "readme", uri: "file:///readme" }], [{ name: "greet" }]);
    expect(nodes.map((n) => [n.id, n.position])).toEqual([
      ["agent-root", { x: 536, y: 286 }],
      ["prompt-greet", { x: -80, y: -30 }],
      ["resource-file:///readme", { x: 850, y: -30 }],
      ["tool-add", { x: 567.5, y: 570 }],
      ["task-run_job", { x: 487.5, y: 790 }],
    ]);
    expect(edges.find((e) => e.target === "task-run_job")).toMatchObject({
      id: "e-root-task-run_job", source: "agent-root", animated: true,
      style: { stroke: "#8b5cf6", strokeWidth: 1.5, opacity: 0.25 }, markerEnd: { width: 14, height: 14, color: "#8b5cf6" },
    });
    const tasks = filterCanvas(nodes, edges, "task");
    expect(tasks.nodes.map((n) => n.id)).toEqual(["agent-root", "task-run_job"]);
    expect(tasks.edges.map((e) => e.id)).toEqual(["e-root-task-run_job"]);
    expect(filterCanvas(nodes, edges, "all").nodes).toHaveLength(5);
    expect(filterCounts([tool("add"), tool("run_job")], [{ uri: "x" }], [])).toEqual({ all: 3, tool: 1, task: 1, resource: 1, prompt: 0 });
  });

  // The reference server's lists: 11 tools, 2 of them task nodes, 7 resources and 4 prompts; and more
  // prompts and resources than rows above the tools.
  it.each([
    ["the reference server", 11, 2, 7, 4],
    ["long top groups", 3, 5, 12, 14],
    ["groups past the limit", 4, 1, 2000, 21],
  ])("%s: no two cards overlap", (_name, toolCount, taskCount, resourceCount, promptCount) => {
    const tools = [
      ...Array.from({ length: toolCount }, (_, i) => tool(`tool_${i}`)),
      ...Array.from({ length: taskCount }, (_, i) => tool(`run_${i}`)),
    ];
    const resources = Array.from({ length: resourceCount }, (_, i) => ({ name: `r${i}`, uri: `demo://r/${i}` }));
    const prompts = Array.from({ length: promptCount }, (_, i) => ({ name: `p${i}` }));
    // A card is 200 wide and, with every text cut to its lines, at most 125 high.
    const boxes = layoutCanvas(tools, resources, prompts).nodes.map((n) => ({ id: n.id, ...n.position }));
    const overlaps = boxes.flatMap((a, i) => boxes.slice(i + 1)
      .filter((b) => Math.abs(a.x - b.x) < 200 && Math.abs(a.y - b.y) < 125)
      .map((b) => `${a.id} / ${b.id}`));
    expect(overlaps).toEqual([]);
  });

  it("draws the first 20 resources and prompts of a long list, then one card with the number of the rest", () => {
    const resources = Array.from({ length: 50_000 }, (_, i) => ({ name: `r${i}`, uri: `demo://r/${i}` }));
    const prompts = Array.from({ length: 21 }, (_, i) => ({ name: `p${i}` }));
    const { nodes, edges } = layoutCanvas([tool("add")], resources, prompts);
    const of = (type: string) => nodes.filter((n) => n.type === type);
    expect(of("resource")).toHaveLength(20);
    expect(of("prompt")).toHaveLength(20);
    expect(of("more").map((n) => [n.id, n.data.group, n.data.hidden, n.position])).toEqual([
      ["more-prompt", "prompt", 1, { x: -80, y: -30 + 10 * 145 }],
      ["more-resource", "resource", 49_980, { x: 850, y: -30 + 10 * 145 }],
    ]);
    // The tools start below the eleven rows of the top groups.
    expect(of("tool")[0].position.y).toBe(-30 + 11 * 145);
    expect(edges).toHaveLength(41);
    expect(filterCanvas(nodes, edges, "resource").nodes.map((n) => n.id)).toEqual(["agent-root", ...of("resource").map((n) => n.id), "more-resource"]);
    expect(filterCounts([tool("add")], resources, prompts)).toMatchObject({ all: 50_022, resource: 50_000, prompt: 21 });
  });
});
