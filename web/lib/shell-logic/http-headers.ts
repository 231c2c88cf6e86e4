import { rowsToMap, type KeyValueRow } from "./key-value-rows";

export type HttpAuthScheme = "none" | "bearer";

// The headers of a hand-written HTTP server: the bearer header first, then the custom rows, so a
// custom "Authorization" row replaces the bearer one.
export function buildHttpHeaders(scheme: HttpAuthScheme, token: string, customRows: readonly KeyValueRow[]): Record<string, string> {
  const headers: Record<string, string> = {};
  const trimmed = token.trim();
  if (scheme === "bearer" && trimmed) headers.Authorization = `Bearer ${trimmed}`;
  return rowsToMap(customRows, headers);
}

// The headers an HTTP server is connected with: its own, with "Authorization: Bearer <token>" for
// its tab's token in place of any "Authorization" of its own (of any letter case). The tab's
// token is the one given last (the Authentication page, a sign-in).
export function withBearerToken(headers: Record<string, string> | undefined, token: string | undefined): Record<string, string> | undefined {
  if (!token) return headers;
  const kept = Object.entries(headers ?? {}).filter(([name]) => name.toLowerCase() !== "authorization");
  return { ...Object.fromEntries(kept), Authorization: `Bearer ${token}` };
}

// The token of a bearer "Authorization" header, or null when the header is absent or another scheme.
export function bearerTokenOf(headers: Record<string, string> | undefined): string | null {
  const value = headers?.Authorization;
  return value !== undefined && value.startsWith("Bearer ") ? value.slice("Bearer ".length) : null;
}
