import type { ChatMessage, ToolCallRecord } from "@/lib/gateway";
import { opsTracker } from "@/lib/ops-flow";
import { useStudioStore } from "@/lib/stores";
import { chatOptions, errorMessage, type ChatDependencies } from "./chat-context";
import { addToConversation, conversationProject } from "./conversation";
import type { AuthTokens } from "./credentials";
import { estimateTextTokens } from "./tokens";
import { getToolApproval } from "./tool-approval";

// One exchange with the model: the request, its trace, and the tool messages of the reply's calls.

export const DENIED_TEXT = "User denied the tool call.";

export interface Exchange {
  reply: ChatMessage;
  calls: ToolCallRecord[];
  toolMessages: ChatMessage[];
  outputTokens: number;
}

const providerOf = (model: string) => model.split("/")[0];

// With tool approval on, the user is asked for each call in turn; a denied call answers an error record.
async function approvedToolMessages(deps: ChatDependencies, calls: ToolCallRecord[], tokens: AuthTokens): Promise<ChatMessage[]> {
  const messages: ChatMessage[] = [];
  for (const call of calls) {
    let content: string;
    if (await getToolApproval(call.name, call.arguments)) {
      try {
        content = (await deps.gateway.executeToolForChat(call.name, call.arguments, tokens.jwtToken, tokens.apiKey)).content;
      } catch (error) {
        content = JSON.stringify({ error: errorMessage(error) });
      }
    } else {
      content = JSON.stringify({ error: DENIED_TEXT });
    }
    messages.push({ role: "tool", content, toolCallId: call.id, toolName: call.name });
  }
  return messages;
}

export async function exchange(deps: ChatDependencies, messages: ChatMessage[], tokens: AuthTokens): Promise<Exchange> {
  const project = conversationProject();
  if (project) deps.api.setActiveProject(project);
  const model = useStudioStore.getState().currentModel;
  opsTracker.startLLMCall(providerOf(model), model);
  const result = await deps.gateway.chat(chatOptions(messages, tokens));
  const outputTokens = estimateTextTokens(result.response ?? result.message.content ?? "");
  opsTracker.completeLLMCall(estimateTextTokens(JSON.stringify(messages)), outputTokens);

  const calls = result.message.toolCalls ?? [];
  let toolMessages = calls.length > 0 ? (result.toolResults ?? []) : [];
  if (calls.length > 0 && toolMessages.length === 0 && useStudioStore.getState().chatToolApproval) {
    toolMessages = await approvedToolMessages(deps, calls, tokens);
  }
  return { reply: result.message, calls, toolMessages, outputTokens };
}

// A reply that leaves nothing to run ends the exchanges of the turn.
export function finishWithReply(ex: Exchange): void {
  addToConversation(ex.reply);
  opsTracker.trackResponse(ex.reply.content ?? "", ex.outputTokens);
}
