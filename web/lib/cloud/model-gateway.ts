// What the interface sends to the provider's model gateway and relies on in its replies.

export const GATEWAY_PATHS = {
  chatCompletions: "/v1/chat/completions",
  studioModels: "/v1/models/openrouter/studio",
  usageStatus: "/v1/studio/usage/status",
  chats: "/v1/studio/chats",
  updates: "/v1/studio/updates",
  releaseCheck: (releaseUrl: string) => `/v1/updates?url=${encodeURIComponent(releaseUrl)}`,
} as const;

export const GATEWAY_HEADERS = {
  organization: "X-Organization-Id",
  studioVersion: "X-Studio-Version",
} as const;

// The access codes a failed gateway reply may carry in `error.code`.
export const GATEWAY_ACCESS_CODES = [
  "STUDIO_ACCESS_DENIED",
  "USER_LIMIT_EXCEEDED",
  "CREDITS_EXHAUSTED",
  "HARD_LIMIT_REACHED",
  "MODEL_NOT_ALLOWED",
] as const;
export type GatewayAccessCode = (typeof GATEWAY_ACCESS_CODES)[number];

export const GATEWAY_UNAUTHORIZED_STATUS = 401;

export interface GatewayToolCall {
  id: string;
  type?: string;
  function: { name: string; arguments: string };
}

export interface ChatCompletionReply {
  choices: Array<{ message: { content: string | null; tool_calls?: GatewayToolCall[] } }>;
  usage?: Record<string, unknown>;
}

export interface GatewayErrorReply {
  error: { message: string; code?: GatewayAccessCode | string; details?: unknown };
}

// The chat-history entries of a reply: in `data`, in `chats`, or the reply itself.
export function chatHistoryEntries(reply: unknown): unknown[] {
  if (Array.isArray(reply)) return reply;
  if (reply && typeof reply === "object") {
    const { data, chats } = reply as { data?: unknown; chats?: unknown };
    if (Array.isArray(data)) return data;
    if (Array.isArray(chats)) return chats;
  }
  return [];
}
