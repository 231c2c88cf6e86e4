import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { StudioAccessError, type ChatMessage } from "@/lib/gateway";
import { opsTracker } from "@/lib/ops-flow";
import { openAccessError } from "./access-error";
import { errorMessage, setRunning, widgetOf, type ChatDependencies } from "./chat-context";
import { addToConversation, conversationProject, reachedTokenLimit } from "./conversation";
import { getAuthTokens } from "./credentials";
import { exchange, finishWithReply } from "./exchange";
import { buildHistoryWindow } from "./history-window";
import { traceToolCalls } from "./tool-trace";

export const CONTINUATION_ERROR_PREFIX = "Sorry, I encountered an error during continuation: ";

// Sends the history with the latest tool results back to the model, and again after every reply
// that calls tools, until a reply needs none or the conversation reaches its token limit.
// `widgetFollowUp` marks the continuation of a widget's own tool call.
export async function continueChatWithToolResults(deps: ChatDependencies, history: ChatMessage[], widgetFollowUp = false): Promise<void> {
  let current = history;
  while (true) {
    if (reachedTokenLimit()) {
      setRunning(false);
      return;
    }
    try {
      const ex = await exchange(deps, buildHistoryWindow(current), getAuthTokens());
      if (ex.toolMessages.length === 0) {
        finishWithReply(ex);
        return;
      }
      const widgets = traceToolCalls(deps, ex, false);
      const project = conversationProject() ?? "multi";
      for (const call of ex.calls) {
        trackEvent(ANALYTICS_EVENTS.TOOL_EXECUTED, { tool_name: call.name, project, has_widget: widgetOf(deps, call.name) !== null });
      }
      for (const widget of widgets) {
        trackEvent(ANALYTICS_EVENTS.WIDGET_RENDERED, { widget_uri: widget.uri, tool_name: widget.toolName });
      }
      addToConversation(ex.reply);
      ex.toolMessages.forEach(addToConversation);
      current = [...current, ex.reply, ...ex.toolMessages];
    } catch (error) {
      opsTracker.errorLLMCall();
      if (error instanceof StudioAccessError) {
        setRunning(false);
        const failed = current;
        openAccessError(error, async () => {
          setRunning(true);
          try {
            await continueChatWithToolResults(deps, failed, widgetFollowUp);
          } finally {
            setRunning(false);
          }
        });
        return;
      }
      addToConversation({ role: "assistant", content: `${CONTINUATION_ERROR_PREFIX}${errorMessage(error)}` });
      return;
    }
  }
}
