// The one redaction of what the interface saves from server values and tool calls: members named
// as credentials and credentials written into texts are replaced. The records in memory stay whole.

import { isRecord } from "@/lib/is-record";

export const REDACTED = "[redacted]";

// Names of credentials, their words joined in lower case. A member name is one when its last words
// join to one of these: "apiKey", "X-API-Key", "githubToken", "client_secret" and "Set-Cookie" are,
// "tokenCount", "maxTokens" and "secretName" are not.
const CREDENTIAL_NAMES = new Set([
  "authorization", "password", "passwd", "pwd", "passphrase", "secret", "secretkey", "token", "jwt", "apikey",
  "accesstoken", "refreshtoken", "idtoken", "jwttoken", "clientsecret", "privatekey", "credential", "credentials",
  "cookie", "session", "sessionid", "xauth",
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

// Only the last words as long as the longest name together can join to one.
const LONGEST_CREDENTIAL_NAME = Math.max(...[...CREDENTIAL_NAMES].map((name) => name.length));

export function isCredentialName(name: string): boolean {
  const words = nameWords(name);
  let tail = "";
  for (let i = words.length - 1; i >= 0 && tail.length < LONGEST_CREDENTIAL_NAME; i--) {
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

// "scheme://user:password@host": the password of a URL's user part, up to the authority's last
// "@" (the password of "user:p@ss@host" is "p@ss").
const URL_PASSWORD = /(?<![a-z0-9+.-])([a-z][a-z0-9+.-]*:\/\/[^\s/?#@:]*:)([^\s/?#]+)@/gi;
// "name=value" in free text (a query, a command line, a connection string) whose name is a
// credential's: "password=hunter2", "?token=abc&x=1", "api-key='k 1'", "--password=p". The
// value of another name is searched in turn: "url=https://h/?token=abc", "cmd='db --pwd=p'".
const NAMED = /(^|[^A-Za-z0-9_.-])(-*[A-Za-z][A-Za-z0-9_.-]*)\s*=\s*/g;
const VALUE = /"[^"]*"|'[^']*'|[^\s&;,"']+/y;

function redactNamedValues(text: string): string {
  let out = "";
  let from = 0;
  NAMED.lastIndex = 0;
  for (let named = NAMED.exec(text); named; named = NAMED.exec(text)) {
    if (!isCredentialName(named[2])) continue;
    VALUE.lastIndex = NAMED.lastIndex;
    const value = VALUE.exec(text)?.[0];
    if (!value || value === REDACTED || value === '""' || value === "''") continue;
    out += text.slice(from, NAMED.lastIndex) + REDACTED;
    from = NAMED.lastIndex = VALUE.lastIndex;
  }
  return from === 0 ? text : out + text.slice(from);
}

function redactFreeText(text: string): string {
  return redactNamedValues(text
    .replace(SCHEME_CREDENTIAL, (whole, scheme: string, space: string, credential: string) =>
      looksLikeCredential(scheme, credential) ? `${scheme}${space}${REDACTED}` : whole)
    .replace(URL_PASSWORD, (whole, start: string, password: string) => (password === REDACTED ? whole : `${start}${REDACTED}@`)));
}

// The outermost balanced {…} and […] of a text, found in one pass: quotation marks count only
// inside brackets, and a bracket that closes the wrong kind starts the search afresh. A bracket
// left open at the end is passed over and the search goes on after it, a few times at most.
const REOPENED_SEARCHES = 8;

function bracketedRanges(text: string): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  const open: string[] = [];
  let start = 0;
  let inString = false;
  let reopened = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (open.length === 0) {
      if (c === "{" || c === "[") {
        open.push(c === "{" ? "}" : "]");
        start = i;
      }
    } else if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') {
      inString = true;
    } else if (c === "{" || c === "[") {
      open.push(c === "{" ? "}" : "]");
    } else if (c === "}" || c === "]") {
      if (c !== open.pop()) open.length = 0;
      else if (open.length === 0) ranges.push([start, i + 1]);
    }
    if (i === text.length - 1 && open.length > 0 && reopened < REOPENED_SEARCHES) {
      reopened++;
      open.length = 0;
      inString = false;
      i = start;
    }
  }
  return ranges;
}

// A range that is not JSON is searched again inside its brackets, to this depth.
const NESTED_SEARCH_DEPTH = 8;

// The text with the JSON it holds (the whole text or parts of it, as in `echo {"password": …}`)
// redacted as JSON, and the rest as free text. A JSON part with nothing to hide stays as written.
function redactText(text: string, depth = 0): string {
  let out = "";
  let from = 0;
  for (const [start, end] of bracketedRanges(text)) {
    const part = text.slice(start, end);
    let saved: string;
    let parsed: unknown;
    try {
      parsed = JSON.parse(part);
    } catch {
      parsed = undefined;
    }
    if (parsed !== undefined) {
      const redacted = redactSecrets(parsed);
      saved = redacted === parsed ? part : JSON.stringify(redacted);
    } else if (depth < NESTED_SEARCH_DEPTH) {
      saved = part[0] + redactText(part.slice(1, -1), depth + 1) + part[part.length - 1];
    } else {
      saved = redactFreeText(part);
    }
    out += redactFreeText(text.slice(from, start)) + saved;
    from = end;
  }
  return from === 0 ? redactFreeText(text) : out + redactFreeText(text.slice(from));
}

// A value with nothing to hide: absent, empty or a flag ("hasPassword": true).
const carriesNothing = (value: unknown) => value === null || value === undefined || value === "" || typeof value === "boolean";

// The value as it may be saved, at any depth: members with a credential's name hold REDACTED,
// texts have their "Bearer …" and "Basic …" credentials, URL passwords and "password=…" values
// replaced, and the JSON they hold is redacted as JSON. What holds nothing to redact comes back
// as the same object.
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
