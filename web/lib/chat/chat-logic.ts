import type { ChatMessage } from "@/lib/gateway";
import { handleFileUpload } from "./attachments";
import type { ChatDependencies } from "./chat-context";
import { continueChatWithToolResults } from "./continuation";
import { loadConversationItems, watchConversationItems } from "./conversation-items";
import { handleExecutePrompt } from "./prompt-execution";
import { handleSend } from "./turn";
import { handleWidgetToolCall, watchWidgetToolCalls, type WidgetToolCall } from "./widget-follow-up";

// The chat screen's operations over one set of dependencies.
export function createChatLogic(deps: ChatDependencies) {
  return {
    handleSend: (text?: string) => handleSend(deps, text),
    continueChatWithToolResults: (history: ChatMessage[], widgetFollowUp = false) =>
      continueChatWithToolResults(deps, history, widgetFollowUp),
    handleWidgetToolCall: (call: WidgetToolCall) => handleWidgetToolCall(deps, call),
    watchWidgetToolCalls: () => watchWidgetToolCalls(deps),
    handleExecutePrompt: () => handleExecutePrompt(deps),
    handleFileUpload,
    loadConversationItems: () => loadConversationItems(deps),
    watchConversationItems: () => watchConversationItems(deps),
  };
}

export type ChatLogic = ReturnType<typeof createChatLogic>;
