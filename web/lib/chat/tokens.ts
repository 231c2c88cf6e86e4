import type { ChatMessage } from "@/lib/gateway";

// Token counts are estimates: characters divided by 4, rounded up.

export const MAX_CHAT_TOKENS = 100000;

export const estimateTextTokens = (text: string) => Math.ceil(text.length / 4);

export function estimateMessageTokens(message: Pick<ChatMessage, "content" | "toolCalls">): number {
  const calls = message.toolCalls?.length ? JSON.stringify(message.toolCalls).length : 0;
  return Math.ceil(((message.content ?? "").length + calls) / 4);
}
