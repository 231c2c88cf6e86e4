import { withBase } from "@/lib/cloud/cloud-service";
import { GATEWAY_PATHS } from "@/lib/cloud/model-gateway";
import { gatewayHeaders, type ChatTool } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { newAssertionId, type ToolAssertion } from "./test-case";

// Test cases written by a model from the tool list, through the gateway.

export interface GeneratedCase {
  title: string;
  scenario: string;
  userPrompt: string;
  expectedToolCalls: ToolAssertion[];
  expectedOutput: string;
}

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => !!value && typeof value === "object" && !Array.isArray(value);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function parameterText(name: string, schema: unknown): string {
  const s = isRow(schema) ? schema : {};
  const type = typeof s.type === "string" ? s.type : "any";
  return `${name} (${type}${typeof s.description === "string" && s.description ? `: ${s.description}` : ""})`;
}

export function toolText(tools: ChatTool[]): string {
  return tools
    .map((tool) => {
      const head = `- ${tool.name}: ${tool.description || "No description"}`;
      const properties = tool.inputSchema?.properties;
      if (!isRow(properties)) return head;
      return `${head}\n  Parameters: ${Object.entries(properties).map(([n, s]) => parameterText(n, s)).join(", ")}`;
    })
    .join("\n");
}

const SKELETON = JSON.stringify(
  {
    testCases: [
      {
        title: "Test case title",
        scenario: "What the user is trying to do",
        userPrompt: "Exact prompt text the user would type",
        expectedToolCalls: [{ toolName: "tool_name", arguments: [{ key: "param_name", value: "expected_value" }] }],
        expectedOutput: "Description of expected output",
      },
    ],
  },
  null,
  2,
);

export function generationPrompt(tools: ChatTool[]): string {
  return [
    "You are a test case generator for MCP (Model Context Protocol) tools. Given these available tools:",
    "",
    toolText(tools),
    "",
    "Generate 6-10 comprehensive test cases. For each test case, include:",
    "1. A descriptive title",
    "2. A scenario description (what the user is trying to accomplish)",
    "3. A realistic user prompt (what the user would type)",
    "4. Expected tool calls with specific tool names and arguments",
    "5. Expected output description",
    "",
    "RESPOND ONLY IN VALID JSON FORMAT with this structure:",
    SKELETON,
    "",
    "Generate a mix of positive tests (things that should work), edge cases, and negative tests (vague requests). Mark negative tests with NEG in the title.",
  ].join("\n");
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

// The cases of a reply text, read from inside a fenced block when there is one; throws when it is not JSON.
export function parseGeneratedCases(reply: string): GeneratedCase[] {
  const fenced = /```(?:json)?\s*([\s\S]*?)```/.exec(reply);
  const parsed: unknown = JSON.parse(fenced ? fenced[1].trim() : reply);
  return list(isRow(parsed) ? parsed.testCases : undefined).filter(isRow).map((c) => ({
    title: text(c.title) || "Untitled test",
    scenario: text(c.scenario),
    userPrompt: text(c.userPrompt),
    expectedOutput: text(c.expectedOutput),
    expectedToolCalls: list(c.expectedToolCalls).filter(isRow).map((call) => ({
      id: newAssertionId(),
      toolName: text(call.toolName),
      arguments: list(call.arguments).filter(isRow).map((a) => ({
        key: text(a.key),
        value: typeof a.value === "string" || typeof a.value === "number" ? a.value : "",
      })),
    })),
  }));
}

// Asks the gateway for cases; fails with "Gateway error: <status>" on a refusal.
export async function requestGeneratedCases(tools: ChatTool[]): Promise<GeneratedCase[]> {
  const { gatewayUrl, currentModel } = useStudioStore.getState();
  const response = await fetch(withBase(gatewayUrl, GATEWAY_PATHS.chatCompletions), {
    method: "POST",
    headers: gatewayHeaders(),
    body: JSON.stringify({
      model: currentModel,
      messages: [
        { role: "system", content: "You are a test case generator. Respond only with valid JSON." },
        { role: "user", content: generationPrompt(tools) },
      ],
    }),
  });
  if (!response.ok) throw new Error(`Gateway error: ${response.status}`);
  const reply = (await response.json()) as { choices?: { message?: { content?: unknown } }[] };
  return parseGeneratedCases(text(reply.choices?.[0]?.message?.content));
}
