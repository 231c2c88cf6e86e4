import type { ChatMessage, ChatTool, GatewayClient, ToolCallRecord } from "@/lib/gateway";
import { errorText } from "@/lib/bridge/shell";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { toolCallsMatch } from "./compare";
import type { RunMessage, TestCase, TestRun, ValidationMode } from "./test-case";

// One run of a case: its prompt to the model with the tools, the calls it makes, and the verdict.
// Tool calls are carried out without the chat's approval.

// A tool result's content as JSON, reduced to `data` of a {success, data} record; raw text otherwise.
function resultValue(content: string): unknown {
  try {
    const parsed: unknown = JSON.parse(content);
    if (parsed && typeof parsed === "object" && "success" in parsed && "data" in parsed) return (parsed as { data: unknown }).data;
    return parsed;
  } catch {
    return { content };
  }
}

const parsedArguments = (value: unknown): Record<string, unknown> => {
  if (typeof value !== "string") return (value as Record<string, unknown>) ?? {};
  try {
    return JSON.parse(value) as Record<string, unknown>;
  } catch {
    return {};
  }
};

function loggedCalls(calls: ToolCallRecord[], results: ChatMessage[]): ToolCallRecord[] {
  return calls.map((call) => {
    const result = results.find((r) => r.toolCallId === call.id);
    const record: ToolCallRecord = { id: call.id, name: call.name, arguments: parsedArguments(call.arguments) };
    if (result?.content) record.result = resultValue(result.content);
    if (call.isError) record.isError = true;
    return record;
  });
}

export async function runTestCase(gateway: GatewayClient, testCase: TestCase, tools: ChatTool[], mode: ValidationMode): Promise<TestRun> {
  const { currentModel: model, jwtToken, apiKey, guardrailsEnabled } = useStudioStore.getState();
  const started = Date.now();
  const user: RunMessage = { role: "user", content: testCase.userPrompt };
  const log: RunMessage[] = [user];
  const common = { model, jwtToken, mcpApiKey: apiKey, tools, guardrailsEnabled };
  try {
    const reply = await gateway.chat({
      ...common,
      messages: [{ role: "user", content: testCase.userPrompt }],
      getProjectAuth: (path) => {
        const auth = useProjectTabStore.getState().getAuthForProject(path);
        return { ...(auth?.jwtToken ? { jwtToken: auth.jwtToken } : {}), ...(auth?.apiKey ? { apiKey: auth.apiKey } : {}) };
      },
    });
    const calls = reply.toolCalls ?? [];
    const results = reply.toolResults ?? [];
    if (reply.message && calls.length && results.length) {
      log.push({ role: "assistant", content: reply.message.content, toolCalls: loggedCalls(calls, results) });
      for (const r of results) log.push({ role: "tool", content: r.content, toolCallId: r.toolCallId, toolName: r.toolName });
      try {
        const next = await gateway.chat({
          ...common,
          messages: [{ role: "user", content: testCase.userPrompt }, { role: "assistant", content: reply.message.content, toolCalls: calls }, ...results],
        });
        if (next.message) log.push({ role: "assistant", content: next.message.content });
      } catch (error) {
        console.error("[TestCases] Continuation error:", errorText(error));
      }
    } else if (reply.message) {
      log.push({ role: "assistant", content: reply.message.content });
    }
    const matched = toolCallsMatch(testCase.expectedToolCalls, log, mode);
    return { testCaseId: testCase.id, status: matched ? "passed" : "failed", duration: Date.now() - started, model, messages: log, toolCallsMatched: matched, timestamp: new Date().toISOString() };
  } catch (error) {
    const message = errorText(error);
    return {
      testCaseId: testCase.id, status: "error", duration: Date.now() - started, model,
      messages: [user, { role: "assistant", content: `Error: ${message}` }], toolCallsMatched: false,
      timestamp: new Date().toISOString(), errorMessage: message,
    };
  }
}
