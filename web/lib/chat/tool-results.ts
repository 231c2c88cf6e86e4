import { unwrapSuccessEnvelope } from "@/lib/widgets/tool-output";
import type { ChatMessage } from "@/lib/gateway";
import { isRecord } from "@/lib/is-record";

// How the chat reads the content of a tool message.

export const hasErrorField = (value: unknown) => isRecord(value) && "error" in value;

export interface ProcessedResult {
  value: unknown;
  isError: boolean;
}

// JSON content (a `{success, data}` record reduced to its data); other text as `{content}`.
export function processToolContent(content: string): ProcessedResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return { value: { content }, isError: false };
  }
  const value = unwrapSuccessEnvelope(parsed);
  return { value, isError: hasErrorField(parsed) || hasErrorField(value) };
}

function tokenIn(content: string): string | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return null;
  }
  if (!isRecord(parsed)) return null;
  const data = isRecord(parsed.data) ? parsed.data : {};
  const token = [parsed.token, parsed.access_token, parsed.jwt, data.token].find((t) => typeof t === "string" && t !== "");
  return (token as string | undefined) ?? null;
}

// The first tool message whose JSON content carries a token, with that token.
export function findToken(toolMessages: ChatMessage[]): { token: string; message: ChatMessage } | null {
  for (const message of toolMessages) {
    const token = tokenIn(message.content);
    if (token) return { token, message };
  }
  return null;
}

// A widget's result as the content of a tool message: JSON text unless it is text.
export const resultText = (result: unknown) => (typeof result === "string" ? result : JSON.stringify(result) ?? "");
