import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { StudioAccessError, type ChatMessage } from "@/lib/gateway";
import { opsTracker } from "@/lib/ops-flow";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { openAccessError } from "./access-error";
import type { ChatAttachment } from "./chat-tab";
import { errorMessage, setRunning, toolNamed, type ChatDependencies } from "./chat-context";
import { continueChatWithToolResults } from "./continuation";
import { activeMessages, addToConversation, reachedTokenLimit } from "./conversation";
import { captureToken, getAuthTokens } from "./credentials";
import { exchange, finishWithReply } from "./exchange";
import { buildHistoryWindow } from "./history-window";
import { isAuthError } from "./auth-errors";
import { voiceInstruction } from "./languages";
import { useChatScreenStore } from "./screen-store";
import { findToken } from "./tool-results";
import { traceToolCalls } from "./tool-trace";

export const TURN_ERROR_PREFIX = "Sorry, I encountered an error: ";

function turnFailed(error: unknown): void {
  opsTracker.errorLLMCall();
  if (error instanceof StudioAccessError) {
    openAccessError(error, () => useStudioStore.getState().fetchModels());
    return;
  }
  const message = errorMessage(error);
  if (isAuthError(message)) {
    useChatScreenStore.getState().openAuthError({ errorMessage: message, projectName: useProjectTabStore.getState().getActiveTab()?.project.name });
  }
  addToConversation({ role: "assistant", content: `${TURN_ERROR_PREFIX}${message}` });
  trackEvent(ANALYTICS_EVENTS.API_ERROR_ENCOUNTERED, { error: message, context: "chat_request", model: useStudioStore.getState().currentModel });
}

// One user turn: the message (the input field's text unless given), the model's reply, the tool
// calls it asks for and the continuations after them.
export async function handleSend(deps: ChatDependencies, text?: string): Promise<void> {
  const screen = useChatScreenStore.getState();
  screen.closeAuthError();
  const studio = useStudioStore.getState();
  const content = text ?? screen.input;
  const file = (studio.currentFile as ChatAttachment | null) ?? null;
  if ((!content.trim() && !file) || screen.isRunning || reachedTokenLimit()) return;

  const before = activeMessages();
  const userMessage: ChatMessage = { role: "user", content, ...(file ? { file } : {}) };
  addToConversation(userMessage);
  screen.setInput("");
  studio.setCurrentFile(null);
  setRunning(true);
  opsTracker.startTurn(content, Boolean(file?.type?.startsWith("image/")));
  trackEvent(ANALYTICS_EVENTS.CHAT_MESSAGE_SENT, {
    model: studio.currentModel, has_file: Boolean(file), has_voice: screen.voiceModeEnabled, message_length: content.length,
  });

  const history = [...before, userMessage];
  const voice = screen.voiceModeEnabled ? voiceInstruction(screen.outputLanguage) : null;
  const request: ChatMessage[] = [...(voice ? [{ role: "system" as const, content: voice }] : []), ...buildHistoryWindow(history)];
  try {
    const ex = await exchange(deps, request, getAuthTokens());
    if (ex.toolMessages.length === 0) {
      finishWithReply(ex);
      return;
    }
    traceToolCalls(deps, ex, true);
    addToConversation(ex.reply);
    const found = findToken(ex.toolMessages);
    if (found) captureToken(found.token, toolNamed(found.message.toolName));
    ex.toolMessages.forEach(addToConversation);
    await continueChatWithToolResults(deps, [...history, ex.reply, ...ex.toolMessages]);
  } catch (error) {
    turnFailed(error);
  } finally {
    setRunning(false);
  }
}
