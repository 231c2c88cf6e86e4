import { withBase } from "@/lib/cloud/cloud-service";
import {
  GATEWAY_PATHS, GATEWAY_UNAUTHORIZED_STATUS, type ChatCompletionReply, type GatewayToolCall,
} from "@/lib/cloud/model-gateway";
import { useStudioStore } from "@/lib/stores";
import { isStudioAccessCode, StudioAccessError } from "./access-errors";
import { gatewayHeaders } from "./headers";
import { buildSystemPrompt } from "./system-prompt";
import { firstContentText, type ToolRouting } from "./tool-routing";
import type { ChatMessage, ChatOptions, ChatResult, ChatTool, ToolCallRecord } from "./types";

export const GATEWAY_UNAUTHORIZED_TEXT = "Unauthorized - Check gateway URL and credentials.";
export const DUPLICATE_CALL_TEXT = "Duplicate call skipped";

const clampTemperature = (t: number) => Math.min(2, Math.max(0, t));

function wireMessage(message: ChatMessage): Record<string, unknown> {
  const wire: Record<string, unknown> = { role: message.role, content: message.content };
  if (message.role === "tool") {
    wire.tool_call_id = message.toolCallId;
    wire.name = message.toolName;
  }
  if (message.role === "assistant" && message.toolCalls?.length) {
    wire.tool_calls = message.toolCalls.map((call) => ({
      id: call.id,
      type: "function",
      function: { name: call.name, arguments: JSON.stringify(call.arguments) },
    }));
  }
  return wire;
}

const wireTool = (tool: ChatTool) => ({
  type: "function",
  function: {
    name: tool.name,
    description: tool.description ?? "",
    parameters: tool.inputSchema ?? { type: "object", properties: {} },
  },
});

export function chatRequestBody(options: ChatOptions): Record<string, unknown> {
  const tools = options.tools ?? [];
  const guardrailsEnabled = options.guardrailsEnabled ?? true;
  const system = buildSystemPrompt({
    tools, guardrailsEnabled, systemPrompt: options.systemPrompt,
    timezone: options.timezone, languagePreference: options.languagePreference,
  });
  const messages = [...(system ? [{ role: "system", content: system }] : []), ...options.messages.map(wireMessage)];
  const body: Record<string, unknown> = { model: options.model, messages };
  if (tools.length > 0) body.tools = tools.map(wireTool);
  body.guardrails_enabled = guardrailsEnabled;
  if (options.temperature !== undefined) body.temperature = clampTemperature(options.temperature);
  if (options.toolApproval !== undefined) body.tool_approval = options.toolApproval;
  return body;
}

async function failure(response: Response): Promise<Error> {
  if (response.status === GATEWAY_UNAUTHORIZED_STATUS) return new Error(GATEWAY_UNAUTHORIZED_TEXT);
  let body: { error?: { message?: unknown; code?: unknown; details?: unknown } } = {};
  try {
    body = (await response.json()) ?? {};
  } catch {
    body = {};
  }
  const message = typeof body.error?.message === "string" && body.error.message
    ? body.error.message
    : `Gateway API error: ${response.status}`;
  const code = body.error?.code;
  return isStudioAccessCode(code) ? new StudioAccessError(message, code, body.error?.details) : new Error(message);
}

function toolCallRecord(call: GatewayToolCall): ToolCallRecord {
  const args = call.function?.arguments;
  return {
    id: call.id,
    name: call.function?.name,
    arguments: typeof args === "string" ? JSON.parse(args) : (args as Record<string, unknown>),
  };
}

// The text form of a failed tool call: the error's name, ": " and its message.
function failureText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return `Error: ${typeof error === "string" ? error : JSON.stringify(error)}`;
}

// One chat-completion exchange with the gateway, running the tool calls that come back.
export async function chatWithGateway(routing: ToolRouting, options: ChatOptions): Promise<ChatResult> {
  const response = await fetch(withBase(useStudioStore.getState().gatewayUrl, GATEWAY_PATHS.chatCompletions), {
    method: "POST",
    headers: gatewayHeaders(),
    body: JSON.stringify(chatRequestBody(options)),
  });
  if (!response.ok) throw await failure(response);
  const reply = (await response.json()) as ChatCompletionReply;
  const message = reply.choices?.[0]?.message ?? { content: "" };
  const text = message.content ?? "";
  const usage = reply.usage;
  if (!message.tool_calls?.length) {
    return { message: { role: "assistant", content: text }, response: text, usage };
  }

  const calls = message.tool_calls.map(toolCallRecord);
  if (options.toolApproval === true) {
    return {
      message: { role: "assistant", content: text, toolCalls: calls },
      toolCalls: calls, toolResults: [], pendingToolApproval: true, usage,
    };
  }

  const seen = new Set<string>();
  const toolResults: ChatMessage[] = [];
  for (const call of calls) {
    const signature = `${call.name}:${JSON.stringify(call.arguments)}`;
    let content: string;
    if (seen.has(signature)) {
      content = DUPLICATE_CALL_TEXT;
    } else {
      seen.add(signature);
      try {
        const result = await routing.execute(call.name, call.arguments, options.jwtToken, options.mcpApiKey);
        content = firstContentText(result) ?? JSON.stringify(result);
        if ((result as { isError?: unknown } | null)?.isError === true) call.isError = true;
      } catch (error) {
        content = failureText(error);
        call.isError = true;
      }
    }
    call.result = content;
    toolResults.push({ role: "tool", content, toolCallId: call.id, toolName: call.name });
  }
  return { message: { role: "assistant", content: text, toolCalls: calls }, toolCalls: calls, toolResults, usage };
}
