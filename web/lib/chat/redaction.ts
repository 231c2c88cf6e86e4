// Saved conversations keep tool results without the credentials they may carry.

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
