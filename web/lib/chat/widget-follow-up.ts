import { WIDGET_EVENTS, type WidgetToolCallDetail } from "@/lib/widgets/widget-protocol";
import { lastPathSegment } from "@/lib/api/connection-keys";
import type { ChatMessage } from "@/lib/gateway";
import { opsTracker } from "@/lib/ops-flow";
import { setRunning, toolNamed, widgetOf, type ChatDependencies } from "./chat-context";
import { continueChatWithToolResults } from "./continuation";
import { activeMessages, addToConversation } from "./conversation";
import { isAuthError } from "./auth-errors";
import { useChatScreenStore } from "./screen-store";
import { resultText } from "./tool-results";

// A widget in a reply has called a tool: the result joins the conversation and the model summarizes it.

export const WIDGET_TOOL_CALL_EVENT = WIDGET_EVENTS.toolCallComplete;

export type WidgetToolCall = Pick<WidgetToolCallDetail, "toolName" | "error"> & Partial<Pick<WidgetToolCallDetail, "toolArgs" | "result">>;

export const widgetSummaryInstruction = (toolName: string) =>
  `[INSTRUCTION: The user clicked on a widget item which called the "${toolName}" tool. Please summarize the result above in a helpful way. IMPORTANT: Do NOT call any additional tools - just provide a text summary of what was retrieved. The user only wanted to see details for this specific item.]`;

export async function handleWidgetToolCall(deps: ChatDependencies, call: WidgetToolCall): Promise<void> {
  setRunning(true);
  try {
    const { toolName } = call;
    if (call.error) {
      opsTracker.errorLLMCall();
      if (isAuthError(call.error)) {
        const path = toolNamed(toolName)?.projectPath;
        useChatScreenStore.getState().openAuthError({
          errorMessage: call.error, projectName: path ? lastPathSegment(path) : undefined, toolName,
        });
      }
      addToConversation({ role: "assistant", content: `Failed to execute tool ${toolName}: ${call.error}` });
      return;
    }
    const callId = `call_${Date.now()}`;
    const args = call.toolArgs ?? {};
    opsTracker.startToolCall(callId, toolName, args);
    opsTracker.completeToolCall(callId, toolName, call.result);
    const uri = widgetOf(deps, toolName);
    if (uri) opsTracker.trackWidget(uri, toolName, call.result);
    addToConversation({ role: "assistant", content: "", toolCalls: [{ id: callId, name: toolName, arguments: args, result: call.result }] });
    addToConversation({ role: "tool", content: resultText(call.result), toolCallId: callId, toolName });
    const instruction: ChatMessage = { role: "user", content: widgetSummaryInstruction(toolName) };
    await continueChatWithToolResults(deps, [...activeMessages(), instruction], true);
  } finally {
    setRunning(false);
  }
}

// Listens for the widget host's completed tool calls; returns the way to stop.
export function watchWidgetToolCalls(deps: ChatDependencies): () => void {
  const listener = (event: Event) => void handleWidgetToolCall(deps, (event as CustomEvent<WidgetToolCall>).detail);
  window.addEventListener(WIDGET_TOOL_CALL_EVENT, listener);
  return () => window.removeEventListener(WIDGET_TOOL_CALL_EVENT, listener);
}
