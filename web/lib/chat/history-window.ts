import type { ChatMessage } from "@/lib/gateway";

// The part of a conversation sent with each request: the newest messages, long ones shortened.

export const HISTORY_WINDOW_SIZE = 20;
export const TOOL_RESULT_LIMIT = 2000;
export const TOOL_RESULT_LIST_ITEMS = 3;
export const MESSAGE_LIMIT = 4000;

function shortToolResult(content: string): string {
  if (content.length <= TOOL_RESULT_LIMIT) return content;
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    parsed = undefined;
  }
  if (Array.isArray(parsed)) {
    const more = parsed.length - TOOL_RESULT_LIST_ITEMS;
    return `${JSON.stringify(parsed.slice(0, TOOL_RESULT_LIST_ITEMS))}\n[... ${more} more items truncated for efficiency]`;
  }
  if (parsed === undefined || (parsed !== null && typeof parsed === "object")) {
    return `${content.slice(0, TOOL_RESULT_LIMIT)}\n[Result truncated for context efficiency]`;
  }
  return content;
}

function shortText(message: ChatMessage, content: string): string {
  if (message.role === "tool") return shortToolResult(content);
  if ((message.role === "user" || message.role === "assistant") && content.length > MESSAGE_LIMIT) {
    return `${content.slice(0, MESSAGE_LIMIT)}\n[Content truncated]`;
  }
  return content;
}

export function buildHistoryWindow(history: ChatMessage[]): ChatMessage[] {
  const newest = history.slice(-HISTORY_WINDOW_SIZE);
  // A tool message whose call was cut off is refused by the model APIs.
  let start = 0;
  while (start < newest.length && newest[start].role === "tool") start += 1;
  const kept = newest.slice(start);
  return kept.map((message, index) => {
    const copy: ChatMessage = { role: message.role, content: shortText(message, message.content ?? "") };
    if (message.toolCalls) copy.toolCalls = message.toolCalls.map(({ id, name, arguments: args }) => ({ id, name, arguments: args }));
    if (message.toolCallId !== undefined) copy.toolCallId = message.toolCallId;
    if (message.file) {
      if (index === kept.length - 1) copy.file = message.file;
      else if (!copy.content) copy.content = "[Image was attached]";
    }
    return copy;
  });
}
