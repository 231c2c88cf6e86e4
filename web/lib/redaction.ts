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
const LONG_CREDENTIAL = 16;

function decodesToUserAndPassword(text: string): boolean {
  try {
    const decoded = atob(text);
    return decoded.includes(":") && /^[\x20-\x7e]+$/.test(decoded);
  } catch {
    return false;
  }
}

function looksLikeCredential(basic: boolean, credential: string): boolean {
  if (/[^A-Za-z]/.test(credential) || credential.length >= LONG_CREDENTIAL) return true;
  return basic && decodesToUserAndPassword(credential);
}

const isUpper = (c: string) => c >= "A" && c <= "Z";
const isLetter = (c: string) => isUpper(c) || (c >= "a" && c <= "z");
const isAlnum = (c: string) => isLetter(c) || (c >= "0" && c <= "9");
const isWordChar = (c: string) => isAlnum(c) || c === "_";
const isSpace = (c: string) => c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\v" || c === "\f";
const isBlank = (c: string) => c === " " || c === "\t";
const isJsonSpace = (c: string) => c === " " || c === "\t" || c === "\n" || c === "\r";
const isQuote = (c: string) => c === '"' || c === "'";
const isSchemeCredentialChar = (c: string) => isAlnum(c) || "._~+/-".includes(c);
const isSchemeChar = (c: string) => isAlnum(c) || c === "+" || c === "." || c === "-";
const endsUrlPart = (c: string) => isSpace(c) || c === "/" || c === "?" || c === "#";
const isPairNameChar = (c: string) => isAlnum(c) || c === "_" || c === "." || c === "-";
const isHeaderNameChar = (c: string) => isAlnum(c) || c === "_" || c === "-";
const endsPairValue = (c: string) => isSpace(c) || "&;,\"'".includes(c);
const endsMemberValue = (c: string) => isSpace(c) || ",}])".includes(c) || c === ";";
// The values that carry nothing to hide: a flag or nothing, as JSON and Python write them.
const NOTHING = new Set(["null", "true", "false", "None", "True", "False"]);

// A rewrite of a text: parts kept as they are and replacements, made in the order of the text.
class Rewrite {
  private out = "";
  private from = 0;
  private changed = false;

  constructor(private readonly text: string) {}

  replace(begin: number, end: number, withText: string) {
    if (begin < this.from) return;
    this.out += this.text.slice(this.from, begin) + withText;
    this.from = end;
    this.changed = true;
  }

  // Where the last replacement ended: what lies before it is no longer looked at.
  get replacedUpTo(): number {
    return this.from;
  }

  finish(): string | null {
    return this.changed ? this.out + this.text.slice(this.from) : null;
  }
}

// Whether a text holds a character that anything to redact starts or needs.
const MAY_HOLD_ANYTHING = /[{[=:bB]/;
const FREE_TRIGGER = /[=:bB]/g;

// The rules over one range of free text, read once from its start: "Bearer …" and "Basic …"
// credentials, URL passwords, "name=value" and "Name: value" (a header, a YAML or log line; the
// name also in quotes, as a dict or an object cut from its start shows it) whose name is a
// credential's. A rule starts at its trigger character, reads back only as far as the text it
// may not have looked at yet, and answers where the search goes on.
class FreeText {
  private readonly text: string;
  private noAtUntil = 0;
  private readonly noQuoteFrom: Record<string, number> = { '"': Infinity, "'": Infinity };

  constructor(text: string, private readonly begin: number, end: number, private readonly rewrite: Rewrite) {
    this.text = text.slice(0, end);
  }

  run() {
    const text = this.text;
    FREE_TRIGGER.lastIndex = this.begin;
    for (let found = FREE_TRIGGER.exec(text); found; found = FREE_TRIGGER.exec(text)) {
      const at = found.index;
      const c = text[at];
      FREE_TRIGGER.lastIndex = c === "=" ? this.namedValue(at) : c === ":" ? this.colon(at) : this.scheme(at);
    }
  }

  private floor(): number {
    return Math.max(this.begin, this.rewrite.replacedUpTo);
  }

  private hide(begin: number, end: number) {
    const found = this.text.slice(begin, end);
    if (!found || found === REDACTED || found === '""' || found === "''") return;
    this.rewrite.replace(begin, end, REDACTED);
  }

  // The length of "bearer" or "basic" (any case) at `at`, else 0.
  private schemeWord(at: number): number {
    for (const word of ["bearer", "basic"]) {
      if (this.text.slice(at, at + word.length).toLowerCase() === word) return word.length;
    }
    return 0;
  }

  private scheme(at: number): number {
    const text = this.text;
    if (at > this.begin && isWordChar(text[at - 1])) return at + 1;
    const word = this.schemeWord(at);
    if (word === 0) return at + 1;
    let end = at + word;
    const space = end;
    while (end < text.length && isSpace(text[end])) end++;
    const start = end;
    while (end < text.length && isSchemeCredentialChar(text[end])) end++;
    if (start === space || end === start) return end;
    while (end < text.length && text[end] === "=") end++;
    if (looksLikeCredential(word === 5, text.slice(start, end))) this.rewrite.replace(start, end, REDACTED);
    return end;
  }

  // The quotation mark that closes a value, or the end: a value cut off runs to the end.
  private closingQuote(quote: string, from: number): number {
    if (from >= this.noQuoteFrom[quote]) return this.text.length;
    const close = this.text.indexOf(quote, from);
    if (close >= 0) return close;
    this.noQuoteFrom[quote] = from;
    return this.text.length;
  }

  private valueEnd(value: number, ends: (c: string) => boolean): number {
    const text = this.text;
    if (value >= text.length) return value;
    if (isQuote(text[value])) {
      const close = this.closingQuote(text[value], value + 1);
      return close === text.length ? close : close + 1;
    }
    let end = value;
    while (end < text.length && !ends(text[end])) end++;
    return end;
  }

  // "name=value" whose name is a credential's; "Bearer …" as the value is hidden with its credential.
  private namedValue(equals: number): number {
    const text = this.text;
    const low = this.floor();
    let nameEnd = equals;
    while (nameEnd > low && isSpace(text[nameEnd - 1])) nameEnd--;
    let name = nameEnd;
    while (name > low && isPairNameChar(text[name - 1])) name--;
    let letter = name;
    while (letter < nameEnd && text[letter] === "-") letter++;
    if (letter === nameEnd || !isLetter(text[letter]) || !isCredentialName(text.slice(name, nameEnd))) return equals + 1;
    let value = equals + 1;
    while (value < text.length && isSpace(text[value])) value++;
    let end = this.valueEnd(value, endsPairValue);
    if (end > value && this.schemeWord(value) === end - value) {
      while (end < text.length && isSpace(text[end])) end++;
      while (end < text.length && (isSchemeCredentialChar(text[end]) || text[end] === "=")) end++;
    }
    this.hide(value, end);
    return Math.max(end, value);
  }

  private colon(at: number): number {
    const text = this.text;
    if (text.startsWith("://", at)) return this.url(at);
    const low = this.floor();
    // "Name: value", as a header or a YAML line writes it: the rest of the line.
    let name = at;
    while (name > low && isHeaderNameChar(text[name - 1])) name--;
    if (name < at) return isCredentialName(text.slice(name, at)) ? this.lineValue(at + 1) : at + 1;
    // "'name': value" or "\"name\": value", as a dict or a cut object writes it: one value.
    let close = at;
    while (close > low && isSpace(text[close - 1])) close--;
    if (close === low || !isQuote(text[close - 1])) return at + 1;
    const quote = text[--close];
    let open = close;
    while (open > low && isPairNameChar(text[open - 1])) open--;
    if (open === close || open === low || text[open - 1] !== quote) return at + 1;
    if (!isCredentialName(text.slice(open, close))) return at + 1;
    let value = at + 1;
    while (value < text.length && isSpace(text[value])) value++;
    const end = this.valueEnd(value, endsMemberValue);
    if (!NOTHING.has(text.slice(value, end))) this.hide(value, end);
    return Math.max(end, value);
  }

  // The rest of the line after "Name:", but for its scheme word ("Authorization: Bearer …").
  private lineValue(value: number): number {
    const text = this.text;
    while (value < text.length && isBlank(text[value])) value++;
    const word = this.schemeWord(value);
    if (word > 0 && value + word < text.length && isBlank(text[value + word])) {
      value += word;
      while (value < text.length && isBlank(text[value])) value++;
    }
    let end = value;
    while (end < text.length && text[end] !== "\n" && text[end] !== "\r") end++;
    this.hide(value, end);
    return Math.max(end, value);
  }

  // "scheme://user:password@host": the password up to the authority's last "@".
  private url(mark: number): number {
    const text = this.text;
    const low = this.floor();
    let scheme = mark;
    while (scheme > low && isSchemeChar(text[scheme - 1])) scheme--;
    if (scheme === mark || !isLetter(text[scheme])) return mark + 1;
    let at = mark + 3;
    while (at < text.length && !endsUrlPart(text[at]) && text[at] !== "@" && text[at] !== ":") at++;
    if (at >= text.length || text[at] !== ":") return mark + 3;
    const password = at + 1;
    if (password < this.noAtUntil) return password; // the rest of this URL part holds no "@"
    let end = password;
    let lastAt = -1;
    for (; end < text.length && !endsUrlPart(text[end]); end++) if (text[end] === "@") lastAt = end;
    if (lastAt < 0) {
      this.noAtUntil = end;
      return password;
    }
    if (lastAt > password && text.slice(password, lastAt) !== REDACTED) this.rewrite.replace(password, lastAt, REDACTED);
    return lastAt + 1;
  }
}

function redactFreeText(text: string, begin: number, end: number, rewrite: Rewrite) {
  if (begin < end) new FreeText(text, begin, end, rewrite).run();
}

// What the content of a string (between its quotation marks, or to the end of a cut text) stands
// for, also when it is no valid JSON: escapes decoded, an escape that is none kept as written, one
// cut off at the end dropped.
const ESCAPES: Record<string, string> = { b: "\b", f: "\f", n: "\n", r: "\r", t: "\t" };

function stringContent(content: string): string {
  let out = "";
  let i = 0;
  while (i < content.length) {
    const slash = content.indexOf("\\", i);
    out += content.slice(i, slash < 0 ? undefined : slash);
    if (slash < 0 || slash + 1 >= content.length) break;
    const e = content[slash + 1];
    i = slash + 2;
    if (e !== "u") {
      out += ESCAPES[e] ?? e;
      continue;
    }
    const hex = content.slice(i, i + 4);
    if (!/^[0-9a-fA-F]{4}$/.test(hex)) {
      if (content.length - i < 4) break; // cut off
      out += "\\u";
      continue;
    }
    out += String.fromCharCode(parseInt(hex, 16));
    i += 4;
  }
  return out;
}

// Texts held in texts (JSON written into a string of JSON) are read to this depth; deeper ones
// only by the free-text rules.
const NESTED_TEXT_LEVELS = 8;
const STRUCTURAL = /["{}[\]]/g;
const OPENING_BRACKET = /[{[]/g;
const QUOTE_OR_BACKSLASH = /["\\]/g;

// One pass over a text that may hold JSON, whole or cut, among other words. Outside brackets it
// is free text; inside them strings are read (to the end of the text when one is not closed), the
// value of a member named as a credential is hidden whole (unless null, a flag or empty), every
// other string is redacted as a text of its own, and the words between strings and brackets as
// free text. Brackets are counted, not matched, so no nesting is too deep.
class TextRedactor {
  private readonly rewrite: Rewrite;

  constructor(private readonly text: string, private readonly level: number) {
    this.rewrite = new Rewrite(text);
  }

  run(): string | null {
    const text = this.text;
    let depth = 0;
    for (let at = 0; at < text.length; ) {
      if (depth === 0) {
        const open = nextOf(OPENING_BRACKET, text, at);
        redactFreeText(text, at, open, this.rewrite);
        depth = 1;
        at = open + 1;
        continue;
      }
      const next = nextOf(STRUCTURAL, text, at);
      redactFreeText(text, at, next, this.rewrite);
      if (next === text.length) break;
      const c = text[next];
      if (c === '"') {
        at = this.stringOrMember(next);
        continue;
      }
      depth += c === "{" || c === "[" ? 1 : -1;
      at = next + 1;
    }
    return this.rewrite.finish();
  }

  // After the closing mark, or the end of the text.
  private stringEnd(quote: number): { end: number; closed: boolean; escaped: boolean } {
    const text = this.text;
    let escaped = false;
    for (let at = quote + 1; ; ) {
      at = nextOf(QUOTE_OR_BACKSLASH, text, at);
      if (at >= text.length) return { end: text.length, closed: false, escaped };
      if (text[at] === '"') return { end: at + 1, closed: true, escaped };
      escaped = true;
      at += 2;
    }
  }

  private stringOrMember(quote: number): number {
    const text = this.text;
    const string = this.stringEnd(quote);
    let after = string.end;
    while (after < text.length && isJsonSpace(text[after])) after++;
    if (!string.closed || after >= text.length || text[after] !== ":") {
      this.stringValue(quote, string);
      return string.end;
    }
    const name = text.slice(quote + 1, string.end - 1);
    if (!isCredentialName(string.escaped ? stringContent(name) : name)) return after + 1;
    let value = after + 1;
    while (value < text.length && isJsonSpace(text[value])) value++;
    const end = this.hiddenValueEnd(value);
    if (end > value) this.rewrite.replace(value, end, JSON.stringify(REDACTED));
    return end;
  }

  // The end of a credential's value at `at`; `at` when it carries nothing (null, a flag, "").
  private hiddenValueEnd(at: number): number {
    const text = this.text;
    if (at >= text.length) return at;
    const c = text[at];
    if (c === '"') {
      const string = this.stringEnd(at);
      return string.closed && string.end === at + 2 ? at : string.end;
    }
    if (c === "{" || c === "[") return this.bracketedEnd(at);
    let end = at;
    while (end < text.length && !isJsonSpace(text[end]) && !',}]{[":'.includes(text[end])) end++;
    const word = text.slice(at, end);
    return word === "null" || word === "true" || word === "false" ? at : end;
  }

  // After the bracket that closes the one at `open`, or the end of the text.
  private bracketedEnd(open: number): number {
    const text = this.text;
    let depth = 0;
    for (let at = open; at < text.length; ) {
      at = nextOf(STRUCTURAL, text, at);
      if (at >= text.length) break;
      const c = text[at];
      if (c === '"') {
        at = this.stringEnd(at).end;
        continue;
      }
      if (c === "{" || c === "[") depth++;
      else if (--depth === 0) return at + 1;
      at++;
    }
    return text.length;
  }

  private stringValue(quote: number, string: { end: number; closed: boolean; escaped: boolean }) {
    const content = this.text.slice(quote + 1, string.closed ? string.end - 1 : string.end);
    if (!MAY_HOLD_ANYTHING.test(content)) return; // escapes write none of what it looks for
    const readable = string.escaped ? stringContent(content) : content;
    const redacted = this.level < NESTED_TEXT_LEVELS ? redactedText(readable, this.level + 1) : freeTextOnly(readable);
    if (redacted === null) return;
    const written = JSON.stringify(redacted);
    this.rewrite.replace(quote, string.end, string.closed ? written : written.slice(0, -1)); // a cut string stays cut
  }
}

// The first position at or after `from` that `pattern` (global) matches; the length when none.
function nextOf(pattern: RegExp, text: string, from: number): number {
  pattern.lastIndex = from;
  const found = pattern.exec(text);
  return found ? found.index : text.length;
}

function freeTextOnly(text: string): string | null {
  const rewrite = new Rewrite(text);
  redactFreeText(text, 0, text.length, rewrite);
  return rewrite.finish();
}

function redactedText(text: string, level: number): string | null {
  if (!MAY_HOLD_ANYTHING.test(text)) return null;
  return new TextRedactor(text, level).run();
}

// The text with its credentials replaced, whatever it holds: JSON (whole, cut off, nested however
// deeply, or among words, as in `echo {"password": …}`) keeps its layout, only the hidden values
// change; the rest is read as free text. One pass: the work is linear in the text.
function redactText(text: string): string {
  return redactedText(text, 0) ?? text;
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
