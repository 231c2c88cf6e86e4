// Saved conversations keep tool results without the credentials they may carry.

import { isRecord } from "@/lib/is-record";

export const REDACTED = "[redacted]";

const TOKEN_MEMBER = /^(token|jwt|jwt_?token|access_?token|refresh_?token|id_?token|api_?key|client_?secret)$/i;

// A copy of a JSON value with every token-like member's value replaced.
export function redactTokens(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(redactTokens);
  if (!value || typeof value !== "object") return value;
  const copy: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    copy[key] = TOKEN_MEMBER.test(key) && member !== null && member !== undefined && member !== "" ? REDACTED : redactTokens(member);
  }
  return copy;
}

// A tool result's text with its token-like members redacted when it is a JSON record or list.
export function redactTokensInText(text: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return text;
  }
  if (!parsed || typeof parsed !== "object") return text;
  return JSON.stringify(redactTokens(parsed));
}

// A tool result without its tokens: a text as above; a reply as a JSON value, with the JSON texts
// of its `content` redacted too.
export function redactToolResult(result: unknown): unknown {
  if (typeof result === "string") return redactTokensInText(result);
  const redacted = redactTokens(result);
  if (!isRecord(redacted) || !Array.isArray(redacted.content)) return redacted;
  const content = redacted.content.map((item) => (isRecord(item) && typeof item.text === "string" ? { ...item, text: redactTokensInText(item.text) } : item));
  return { ...redacted, content };
}

interface ToolCarryingMessage {
  role: string;
  content?: unknown;
  toolCalls?: Array<{ result?: unknown }>;
}

// A message as it is saved: a tool message's text and its tool calls' results redacted.
export function redactMessage<M extends ToolCarryingMessage>(message: M): M {
  const saved: M = { ...message };
  if (message.role === "tool" && typeof message.content === "string") saved.content = redactTokensInText(message.content);
  if (message.toolCalls) saved.toolCalls = message.toolCalls.map((call) => (call.result === undefined ? call : { ...call, result: redactToolResult(call.result) }));
  return saved;
}
