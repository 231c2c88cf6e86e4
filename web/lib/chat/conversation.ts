import type { ChatMessage } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { useChatTabStore } from "./chat-tabs";
import { MAX_CHAT_TOKENS } from "./tokens";

// The active conversation: the active chat tab, or the studio store's messages when none is active.

const tabs = () => useChatTabStore.getState();

export function activeMessages(): ChatMessage[] {
  const tab = tabs().getActiveTab();
  return tab ? tab.messages : (useStudioStore.getState().chatMessages as unknown as ChatMessage[]);
}

export function addToConversation(message: ChatMessage): void {
  if (tabs().getActiveTab()) tabs().addMessage(message);
  else useStudioStore.getState().addChatMessage(message as unknown as Record<string, unknown>);
}

export function clearConversation(): void {
  if (tabs().getActiveTab()) tabs().clearMessages();
  else useStudioStore.getState().clearChat();
}

// The project of the active conversation; null for an all-projects one or without a tab.
export function conversationProject(): string | null {
  return tabs().getActiveTab()?.projectPath ?? null;
}

export function reachedTokenLimit(): boolean {
  return (tabs().getActiveTab()?.usedTokens ?? 0) >= MAX_CHAT_TOKENS;
}
