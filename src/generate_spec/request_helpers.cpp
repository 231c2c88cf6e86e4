#include "generate_spec/request_helpers.h"

#include <initializer_list>
#include <string_view>

namespace md::generate_spec {
namespace {

void add_lines(TextLines& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) out.add(line);
}

}  // namespace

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

void add_cookie_pairs(TextLines& out) {
  add_lines(out, {
                     "// Cookies already written in their parameter's style.",
                     "class CookiePairs {",
                     "  constructor(readonly text: string) {}",
                     "}",
                     "",
                 });
}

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
  if (written_query) {
    add_lines(out, {
        "  const asWritten = written + (query ? '?' + query : '');",
        "  const path = asWritten.replace(/[^\\x21-\\x7e]|[\"<>`{}]/gu, (c) => encodeURIComponent(c));",
    });
  } else {
    out.add("  const path = written.replace(/[^\\x21-\\x7e]|[\"<>`{}]/gu, (c) => encodeURIComponent(c)) + url.search;");
  }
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

void add_server_url(TextLines& out) {
  add_lines(out, {
      "// A server: its URL (from its variable, else the API document's) and the {variables} it holds,",
      "// each from the environment, else the document's value. A placeholder is a part of the host",
      "// that the document only gives an example for.",
      "interface Server {",
      "  env: string;",
      "  url: string;",
      "  variables?: Record<string, { env: string; value?: string; placeholder?: boolean }>;",
      "}",
      "",
      "// The server's URL with its variables filled in; a credential goes to no host whose placeholder",
      "// the environment does not set.",
      "function serverUrl(server: Server, credential: boolean): string {",
      "  return server.url.replace(/\\{([^{}]*)\\}/g, (written: string, name: string) => {",
      "    const variables = server.variables ?? {};",
      "    if (!Object.prototype.hasOwnProperty.call(variables, name)) return written;",
      "    const variable = variables[name];",
      "    const given = process.env[variable.env];",
      "    if (given) return given;",
      "    if (variable.value === undefined) {",
      "      throw new Error(`Set ${variable.env} or ${server.env}: the server's URL ${server.url} has no value for ${written}`);",
      "    }",
      "    if (variable.placeholder && credential) {",
      "      throw new Error(",
      "        `Set ${variable.env} or ${server.env}: the server's host holds the API document's example` +",
      "          ` \"${variable.value}\" for ${written}, and no credential is sent to it`",
      "      );",
      "    }",
      "    return variable.value;",
      "  });",
      "}",
      "",
  });
}

}  // namespace md::generate_spec
