// The authorization-code exchange at the token endpoint, with the client authentication that the
// client's registration names.
import { httpProxy } from "@/lib/bridge";
import type { ClientRegistration, TokenResponse } from "./types";

export type ClientAuthMethod = "client_secret_basic" | "client_secret_post" | "none";

// As registered. A client whose registration names no method sends its secret, when it has one,
// in the form; Basic authentication only when the registration names it.
export function clientAuthMethod(registration: ClientRegistration): ClientAuthMethod {
  const named = registration.token_endpoint_auth_method;
  if (named === "client_secret_basic" || named === "client_secret_post" || named === "none") return named;
  if (named !== undefined && named !== null) throw new Error(`Unsupported client authentication method: ${String(named)}`);
  return registration.client_secret ? "client_secret_post" : "none";
}

export interface TokenRequestInput {
  code: string;
  redirectUri: string;
  registration: ClientRegistration;
  codeVerifier: string;
  resource?: string | null;
}

const formEncode = (text: string) => encodeURIComponent(text).replace(/%20/g, "+");

export function buildTokenRequest(input: TokenRequestInput): { headers: Record<string, string>; body: string } {
  const { registration } = input;
  const method = clientAuthMethod(registration);
  const headers: Record<string, string> = { "Content-Type": "application/x-www-form-urlencoded" };
  const form = new URLSearchParams();
  form.set("grant_type", "authorization_code");
  form.set("code", input.code);
  form.set("redirect_uri", input.redirectUri);
  form.set("client_id", registration.client_id);
  const secret = registration.client_secret ?? "";
  if (method === "client_secret_post") form.set("client_secret", secret);
  if (method === "client_secret_basic") {
    headers.Authorization = `Basic ${btoa(`${formEncode(registration.client_id)}:${formEncode(secret)}`)}`;
  }
  form.set("code_verifier", input.codeVerifier);
  if (input.resource) form.set("resource", input.resource);
  return { headers, body: form.toString() };
}

function parseObject(text: string): Record<string, unknown> {
  try {
    const value = text ? JSON.parse(text) : {};
    return value && typeof value === "object" && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

function failureDetail(body: Record<string, unknown>, fallback: string): string {
  const detail = body.error_description || body.error;
  return typeof detail === "string" && detail ? detail : fallback;
}

const textMember = (body: Record<string, unknown>, name: string): string | null => (typeof body[name] === "string" ? (body[name] as string) : null);

// The refusal's status and the server's own error fields; the rest of its body is not logged.
function failed(status: number, body: Record<string, unknown>, fallback: string): TokenExchangeError {
  console.error("[Global OAuth Handler] Token exchange failed:", {
    status,
    error: textMember(body, "error"),
    error_description: textMember(body, "error_description"),
  });
  return new TokenExchangeError(`Token exchange failed: ${failureDetail(body, fallback)}`, textMember(body, "error"));
}

// `code`: the token endpoint's `error` member, when it gave one.
export class TokenExchangeError extends Error {
  constructor(message: string, readonly code: string | null = null) {
    super(message);
  }
}

// The token endpoint's reply. `viaProxy` sends it through the backend (the desktop shell),
// otherwise from the page. Throws TokenExchangeError with the text to show.
export async function exchangeCode(tokenEndpoint: string, input: TokenRequestInput, viaProxy: boolean): Promise<TokenResponse> {
  const { headers, body } = buildTokenRequest(input);
  if (viaProxy) {
    const reply = await httpProxy(tokenEndpoint, "POST", headers, body);
    console.log("[Global OAuth Handler] Token response status:", reply.status);
    const parsed = parseObject(reply.body);
    if (reply.status >= 400) throw failed(reply.status, parsed, `HTTP ${reply.status}`);
    return parsed;
  }
  const response = await fetch(tokenEndpoint, { method: "POST", headers, body });
  const parsed = parseObject(await response.text());
  if (!response.ok) throw failed(response.status, parsed, response.statusText || `HTTP ${response.status}`);
  return parsed;
}

// A client uses only a token of a type it speaks (RFC 6749 section 7.1): the studio sends bearer
// tokens. Null for a bearer token (any case) or a reply that names no type; else the refusal.
export function unusableTokenType(reply: TokenResponse): string | null {
  const type = reply.token_type;
  if (type === undefined || type === null || (typeof type === "string" && type.toLowerCase() === "bearer")) return null;
  const named = typeof type === "string" ? `"${type}"` : JSON.stringify(type);
  return `The token endpoint issued a token of type ${named}, which the studio does not use: it sends only bearer tokens. Nothing was saved.`;
}
