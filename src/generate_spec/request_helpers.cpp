/*
 * Each function appends the TypeScript source of one helper to the caller's lines and ends it with
 * an empty line. The text is fixed, but for one flag that changes how the sender takes its query.
 * No function remembers what it wrote, so a second call declares the same names again. A backslash
 * doubled here reaches the generated file as one.
 */
#include "generate_spec/request_helpers.h"

#include <initializer_list>
#include <string_view>

namespace md::generate_spec {
namespace {

void add_lines(TextLines& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) out.add(line);
}

}  // namespace

// Object keys differ by case where HTTP header names do not: beside "content-type", a new
// "Content-Type" would be a second key, and fetch would join both values. Deletion comes before
// the assignment because it matches the new name too.
void add_header_setter(TextLines& out) {
  add_lines(out, {
                     "// Sets a header in place of any of the same name in another case.",
                     "function setHeader(headers: Record<string, string>, name: string, value: string) {",
                     "  Object.keys(headers).forEach((key) => {",
                     "    if (key.toLowerCase() === name.toLowerCase()) delete headers[key];",
                     "  });",
                     "  headers[name] = value;",
                     "}",
                     "",
                 });
}

// encodeURIComponent turns "a/b" into "a%2Fb" but leaves dots alone, so a value that is wholly "."
// or ".." takes a second step; "a.b" passes unchanged. The sender's DOT_SEGMENT looks for the
// "%2E" written here.
void add_path_segment(TextLines& out) {
  add_lines(out, {
                     "// A path value as one segment, encoded; \".\" and \"..\" as %2E, which keeps them values.",
                     "function pathSegment(value: unknown): string {",
                     "  const text = encodeURIComponent(String(value));",
                     "  return text === '.' || text === '..' ? text.replace(/\\./g, '%2E') : text;",
                     "}",
                     "",
                 });
}

// Parts are encoded before they are joined, so the separators stay bare. For id and {R: 1, G: 2}
// in matrix style, the exploded parts "R=1" and "G=2" give ";R=1;G=2"; otherwise the single part
// "R,1,G,2" gets the name, giving ";id=R,1,G,2". A style other than matrix, form or label is
// written as simple, and null becomes the text "null".
void add_style_value(TextLines& out) {
  add_lines(out, {
      "// A path, header or cookie value in its parameter's style, each part encoded: simple \"a,b\" (an",
      "// object \"R,1,G,2\", exploded \"R=1,G=2\"), label \".a,b\" (exploded \".a.b\"), matrix \";id=a,b\"",
      "// (exploded \";id=a;id=b\", \";R=1;G=2\") and form \"id=a,b\" (exploded \"id=a; id=b\", \"R=1; G=2\").",
      "function styleValue(",
      "  name: string,",
      "  value: unknown,",
      "  style: string,",
      "  explode: boolean,",
      "  encode: (part: string) => string",
      "): string {",
      "  const entries = typeof value === 'object' && value !== null && !Array.isArray(value)",
      "    ? Object.entries(value).map(([key, item]) => [encode(key), encode(String(item))])",
      "    : undefined;",
      "  const items = (Array.isArray(value) ? value : [value]).map((item) => encode(String(item)));",
      "  // Exploded, each item stands alone (an object's as key=value); else all are joined by commas.",
      "  const parts = entries",
      "    ? explode ? entries.map(([key, item]) => key + '=' + item) : [entries.flat().join(',')]",
      "    : explode ? items : [items.join(',')];",
      "  // Matrix and form parts are named, but for an exploded object's, which its keys name.",
      "  const pairs = entries && explode ? parts : parts.map((part) => encode(name) + '=' + part);",
      "  if (style === 'matrix') return pairs.map((pair) => ';' + pair).join('');",
      "  if (style === 'form') return pairs.join('; ');",
      "  return style === 'label' ? '.' + parts.join('.') : parts.join(',');",
      "}",
      "",
  });
}

// Recursion ends at null or a value that is no object. Under "f", {a: {b: 1}, c: [2]} gives
// f[a][b]=1 and f[c][0]=2; an empty object or array gives no pair. Names and values come back
// unencoded.
void add_deep_pairs(TextLines& out) {
  add_lines(out, {
      "// An object's or array's entries under bracketed names, nested ones in turn:",
      "// name[key]=value, name[key][0][key]=value.",
      "function deepPairs(name: string, value: unknown): Array<[string, string]> {",
      "  if (typeof value !== 'object' || value === null) return [[name, String(value)]];",
      "  return Object.entries(value).flatMap(([key, item]) => deepPairs(name + '[' + key + ']', item));",
      "}",
      "",
  });
}

// A class still exists at run time, so instanceof can tell this text from a plain string.
void add_cookie_pairs(TextLines& out) {
  add_lines(out, {
                     "// Cookies already written in their parameter's style.",
                     "class CookiePairs {",
                     "  constructor(readonly text: string) {}",
                     "}",
                     "",
                 });
}

// DOT_SEGMENT matches only a whole segment: "/a/%2E%2E/b" but not "/a/%2Eb". The flag changes the
// parameter list and the path expression together, since `query` exists only where the list
// declares it.
void add_send_as_written(TextLines& out, bool written_query) {
  add_lines(out, {
      "// fetch resolves \".\" and \"..\" segments, also written %2E: a path that holds one as a value",
      "// goes out through Node's own client, which sends the path as written.",
      "const DOT_SEGMENT = /(^|\\/)%2E(%2E)?(?=[/?]|$)/i;",
      "",
      "async function sendAsWritten(",
      "  target: string,",
      "  url: URL,",
  });
  if (written_query) {
    add_lines(out, {
        "  init: { method: string; headers: Record<string, string>; body?: string | URLSearchParams | FormData | Blob },",
        "  query: string",
    });
  } else {
    out.add("  init: { method: string; headers: Record<string, string>; body?: string | URLSearchParams | FormData | Blob }");
  }
  // The Request works out the headers and the body's bytes, a form's multipart boundary included,
  // which Node's client does not do. `written` comes from the target string, as `url` has its dot
  // segments resolved already; a target ending in "/a/%2E%2E/b?x=1" leaves "/a/%2E%2E/b".
  add_lines(out, {
      "): Promise<Response> {",
      "  const request = new Request(url, init);",
      "  const payload = new Uint8Array(await request.arrayBuffer());",
      "  const headers: Record<string, string> = {};",
      "  request.headers.forEach((value, name) => {",
      "    headers[name] = value;",
      "  });",
      "  const written = target.replace(/^[^:/?#]+:\\/\\/[^/?#]*/, '').replace(/[?#].*$/, '');",
  });
  // Node's client rejects a path with a space, so "a b" becomes "a%20b"; "%" stays, or "%2E" would
  // turn into "%252E". With the u flag a surrogate pair is encoded whole, where half of one would
  // make encodeURIComponent throw.
  if (written_query) {
    add_lines(out, {
        "  const asWritten = written + (query ? '?' + query : '');",
        "  const path = asWritten.replace(/[^\\x21-\\x7e]|[\"<>`{}]/gu, (c) => encodeURIComponent(c));",
    });
  } else {
    // `url.search` is already encoded and brings its own "?", or is empty, so it is added after
    // the replacement.
    out.add("  const path = written.replace(/[^\\x21-\\x7e]|[\"<>`{}]/gu, (c) => encodeURIComponent(c)) + url.search;");
  }
  // The path in the options overrides that of `url`, which still gives host and port. The Response
  // constructor throws on a body with status 204, 205 or 304, hence the null.
  add_lines(out, {
      "  const client: any = await import(url.protocol === 'https:' ? 'node:https' : 'node:http');",
      "  return new Promise((resolve, reject) => {",
      "    const sent = client.request(url, { method: request.method, path, headers }, (reply: any) => {",
      "      const chunks: BlobPart[] = [];",
      "      reply.on('data', (chunk: BlobPart) => chunks.push(chunk));",
      "      reply.on('error', reject);",
      "      reply.on('end', () => {",
      "        const empty = reply.statusCode === 204 || reply.statusCode === 205 || reply.statusCode === 304;",
      "        const init = { status: reply.statusCode, statusText: reply.statusMessage };",
      "        resolve(new Response(empty ? null : new Blob(chunks), init));",
      "      });",
      "    });",
      "    sent.on('error', reject);",
      "    sent.end(payload.length > 0 ? payload : undefined);",
      "  });",
      "}",
      "",
  });
}

// The octet pattern stands first, so "%2F" is kept whole while a lone "%" falls to the second: "5%
// #%2F" becomes "5%25%20%23%2F". "&", "=" and "+" pass unencoded inside a value too.
void add_reserved_query(TextLines& out) {
  add_lines(out, {
      "// Query pairs whose reserved characters (RFC 3986) and percent-encoded octets stay as they are;",
      "// the rest is percent-encoded, \"#\" too, which would end the request's address.",
      "class ReservedQuery {",
      "  private readonly pairs: string[] = [];",
      "  append(name: string, value: string) {",
      "    this.pairs.push(ReservedQuery.kept(name) + '=' + ReservedQuery.kept(value));",
      "  }",
      "  toString(): string {",
      "    return this.pairs.join('&');",
      "  }",
      "  private static kept(text: string): string {",
      "    const others = /%[0-9A-Fa-f]{2}|[^A-Za-z0-9\\-._~:/?[\\]@!$&'()*+,;=]/gu;",
      "    return text.replace(others, (c) => (c.length === 3 && c[0] === '%' ? c : encodeURIComponent(c)));",
      "  }",
      "}",
      "",
  });
}

// The URL is filled in before it is judged, because the replacement records which document values
// were used. A value from the environment is recorded nowhere, and an empty one counts as unset. A
// variable with neither value throws even without a credential. The own-property check leaves a
// name such as "constructor" in its braces unless the record lists it.
void add_server_url(TextLines& out) {
  // With {region} unset and "eu" its placeholder value, a call without a credential returns the
  // URL with "eu", and one with a credential throws. An http URL that does not parse has the host
  // "", which is not loopback.
  add_lines(out, {
      "// A server: its URL (from its variable, else the API document's) and the {variables} it holds,",
      "// each from the environment, else the document's value. A placeholder is a part of the scheme,",
      "// host or port that the document only gives an example for; `scheme` marks a part of the scheme.",
      "interface Server {",
      "  env: string;",
      "  url: string;",
      "  variables?: Record<string, { env: string; value?: string; placeholder?: boolean; scheme?: boolean }>;",
      "}",
      "",
      "const LOOPBACK = /^(localhost|127(\\.\\d{1,3}){3}|\\[::1\\])$/i;",
      "",
      "function hostOf(url: string): string {",
      "  try {",
      "    return new URL(url).hostname;",
      "  } catch {",
      "    return '';",
      "  }",
      "}",
      "",
      "// The server's URL with its variables filled in. A credential goes to no address whose",
      "// placeholder the environment leaves at the document's example, nor over plain http to a host",
      "// other than loopback where the scheme is the document's value.",
      "function serverUrl(server: Server, credential: boolean): string {",
      "  const examples: string[] = [];",
      "  const schemes: string[] = [];",
      "  const url = server.url.replace(/\\{([^{}]*)\\}/g, (written: string, name: string) => {",
      "    const variables = server.variables ?? {};",
      "    if (!Object.prototype.hasOwnProperty.call(variables, name)) return written;",
      "    const variable = variables[name];",
      "    const given = process.env[variable.env];",
      "    if (given) return given;",
      "    if (variable.value === undefined) {",
      "      throw new Error(`Set ${variable.env} or ${server.env}: the server's URL ${server.url} has no value for ${written}`);",
      "    }",
      "    const example = `\"${variable.value}\" for ${written}`;",
      "    if (variable.placeholder && !examples.includes(example)) examples.push(example);",
      "    if (variable.scheme && !schemes.includes(variable.env)) schemes.push(variable.env);",
      "    return variable.value;",
      "  });",
      "  if (!credential) return url;",
      "  if (examples.length > 0) {",
      "    const names = Object.values(server.variables ?? {})",
      "      .filter((variable) => variable.placeholder && !process.env[variable.env])",
      "      .map((variable) => variable.env);",
      "    throw new Error(",
      "      `Set ${names.join(' and ')}${names.length > 1 ? ',' : ''} or ${server.env}: the server's address holds` +",
      "        ` the API document's example ${examples.join(' and ')}, and no credential is sent to it`",
      "    );",
      "  }",
      "  if (schemes.length > 0 && /^http:/i.test(url) && !LOOPBACK.test(hostOf(url))) {",
      "    throw new Error(",
      "      `Set ${schemes.join(' and ')} or ${server.env}: the API document's scheme \"http\" would send the` +",
      "        ` credential in clear to ${hostOf(url) || url}, and it is not sent`",
      "    );",
      "  }",
      "  return url;",
      "}",
      "",
  });
}

}  // namespace md::generate_spec
