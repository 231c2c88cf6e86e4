// The one redaction of what the interface saves from server values and tool calls: members named
// as credentials and credentials written into texts are replaced. The records in memory stay whole.

import { isRecord } from "@/lib/is-record";

export const REDACTED = "[redacted]";

// Names of credentials, their words joined in lower case. A member name is one when its last words
// join to one of these: "apiKey", "X-API-Key", "githubToken", "client_secret" and "Set-Cookie" are,
// "tokenCount", "maxTokens" and "secretName" are not.
const CREDENTIAL_NAMES = new Set([
  "authorization", "password", "passwd", "passphrase", "secret", "token", "jwt", "apikey", "accesstoken",
  "refreshtoken", "idtoken", "jwttoken", "clientsecret", "privatekey", "credential", "credentials", "cookie",
  "session", "sessionid",
]);

// The words of a member name: split at "-", "_", blanks and other separators and where camel
// case starts a word ("APIKey" gives "api" and "key").
function nameWords(name: string): string[] {
  return name
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .split(/[^A-Za-z0-9]+/)
    .filter(Boolean)
    .map((word) => word.toLowerCase());
}

export function isCredentialName(name: string): boolean {
  const words = nameWords(name);
  let tail = "";
  for (let i = words.length - 1; i >= 0; i--) {
    tail = words[i] + tail;
    if (CREDENTIAL_NAMES.has(tail)) return true;
  }
  return false;
}

// "Bearer" or "Basic" and the credential after it. A credential has a digit or a sign, or is long:
// "Bearer sk-live-4f2", "Basic dXNlcjpwYXNz"; not the words in "Basic usage" or "a bearer of news".
const SCHEME_CREDENTIAL = /\b(bearer|basic)(\s+)([A-Za-z0-9._~+/-]+=*)/gi;
const LONG_CREDENTIAL = 16;

function decodesToUserAndPassword(text: string): boolean {
  try {
    const decoded = atob(text);
    return decoded.includes(":") && /^[\x20-\x7e]+$/.test(decoded);
  } catch {
    return false;
  }
}

function looksLikeCredential(scheme: string, credential: string): boolean {
  if (/[0-9._~+/=-]/.test(credential) || credential.length >= LONG_CREDENTIAL) return true;
  return scheme.toLowerCase() === "basic" && decodesToUserAndPassword(credential);
}

function redactText(text: string): string {
  const trimmed = text.trimStart();
  if (trimmed.startsWith("{") || trimmed.startsWith("[")) {
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = undefined;
    }
    if (parsed !== undefined) {
      const redacted = redactSecrets(parsed);
      return redacted === parsed ? text : JSON.stringify(redacted);
    }
  }
  return text.replace(SCHEME_CREDENTIAL, (whole, scheme: string, space: string, credential: string) =>
    looksLikeCredential(scheme, credential) ? `${scheme}${space}${REDACTED}` : whole);
}

// A value with nothing to hide: absent, empty or a flag ("hasPassword": true).
const carriesNothing = (value: unknown) => value === null || value === undefined || value === "" || typeof value === "boolean";

// The value as it may be saved, at any depth: members with a credential's name hold REDACTED,
// texts have their "Bearer …" and "Basic …" credentials replaced, and texts holding JSON are
// redacted as JSON. What holds nothing to redact comes back as the same object.
export function redactSecrets<T>(value: T): T {
  if (typeof value === "string") return redactText(value) as T;
  if (Array.isArray(value)) {
    const items = value.map(redactSecrets);
    return (items.some((item, i) => item !== value[i]) ? items : value) as T;
  }
  if (!isRecord(value)) return value;
  let copy: Record<string, unknown> | null = null;
  for (const [key, member] of Object.entries(value)) {
    const saved = isCredentialName(key) && !carriesNothing(member) ? REDACTED : redactSecrets(member);
    if (saved === member) continue;
    copy ??= { ...value };
    copy[key] = saved;
  }
  return (copy ?? value) as T;
}
