#include "generate_spec/request_function.h"

#include <vector>

#include "generate_spec/request_body.h"
#include "generate_spec/request_helpers.h"
#include "generate_spec/value_forms.h"

namespace md::generate_spec {
namespace {

// The parameters' headers over the template's own, and their cookies collected.
void add_parameter_headers(TextLines& out, const RequestNeeds& needs) {
  out.add("  if (headerParams) {");
  out.add("    Object.entries(headerParams).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) setHeader(headers, key, String(value));");
  out.add("    });");
  out.add("  }");
  out.add("  const cookies: string[] = [];");
  out.add("  if (cookieParams) {");
  out.add("    Object.entries(cookieParams).forEach(([key, value]) => {");
  if (needs.cookie_pairs) {
    out.add("      if (value instanceof CookiePairs) cookies.push(value.text);");
    out.add("      else if (value !== undefined) cookies.push(key + '=' + encodeURIComponent(String(value)));");
  } else {
    out.add("      if (value !== undefined) cookies.push(key + '=' + encodeURIComponent(String(value)));");
  }
  out.add("    });");
  out.add("  }");
  out.add("  ");
}

// The key goes where the operation's scheme says, unless the caller gave that parameter.
void add_api_key(TextLines& out) {
  out.add("  const key = process.env.API_KEY;");
  out.add("  if (apiKey && key) {");
  out.add("    if (apiKey.in === 'query') {");
  out.add("      if (!url.searchParams.has(apiKey.name)) url.searchParams.set(apiKey.name, key);");
  out.add("    } else if (apiKey.in === 'cookie') {");
  out.add("      const name = apiKey.name + '=';");
  out.add("      const given = cookies.some((cookie) => cookie.startsWith(name));");
  out.add("      if (!given) cookies.push(name + encodeURIComponent(key));");
  out.add("    } else if (!Object.keys(headers).some((name) => name.toLowerCase() === apiKey.name.toLowerCase()))"
          " {");
  out.add("      headers[apiKey.name] = key;");
  out.add("    }");
  out.add("  }");
}

void add_auth(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config) {
  if (config.features.auth == "bearer") {
    out.add("  if (process.env.API_BEARER_TOKEN) {");
    out.add(needs.merged ? "    setHeader(headers, 'Authorization', `Bearer ${process.env.API_BEARER_TOKEN}`);"
                         : "    headers['Authorization'] = `Bearer ${process.env.API_BEARER_TOKEN}`;");
    out.add("  }");
  } else if (needs.api_keys) {
    add_api_key(out);
  }
}

void add_signature(TextLines& out, const RequestNeeds& needs) {
  std::vector<std::string> params{"method: string", "path: string", "params?: Record<string, unknown>",
                                  "body?: unknown"};
  if (needs.merged) {
    params.push_back("headerParams?: Record<string, unknown>");
    params.push_back("cookieParams?: Record<string, unknown>");
    if (needs.api_keys || needs.own_servers) params.push_back("apiKey?: { in: string; name: string }");
    if (needs.own_servers) params.push_back("server?: string");
  }
  out.add("async function makeRequest(");
  for (std::size_t i = 0; i < params.size(); ++i) out.add("  " + params[i] + (i + 1 < params.size() ? "," : ""));
  out.add("): Promise<unknown> {");
}

}  // namespace

std::optional<std::string> own_server(const ParsedApi& api) {
  if (!api.servers || api.servers->empty() || api.base_url.empty()) return std::nullopt;
  return api.base_url;
}

RequestNeeds request_needs(const OperationGroup& group, const GenerationConfig& config) {
  RequestNeeds needs;
  needs.api_keys = config.features.auth == "api-key";
  needs.merged = needs.api_keys;
  for (const GroupedOperation& op : group.operations) {
    if (own_server(op.api)) needs.own_servers = needs.merged = true;
    const BodyShape body = body_shape(op.api);
    if (body.kind != BodyKind::none && (body.kind != BodyKind::json || !body.media_type.empty())) needs.merged = true;
    for (const ApiParameter& p : op.api.parameters) {
      if (p.in == "header" || p.in == "cookie") needs.merged = true;
      if (p.in == "path") needs.path_values = true;
      if ((p.in == "query" || p.in == "formData") && value_form(p).spread == ValueSpread::deep_object) {
        needs.deep_pairs = true;
      }
      if (written_in_style(p)) {
        needs.styled = true;
        if (p.in == "cookie") needs.cookie_pairs = true;
      }
    }
  }
  return needs;
}

// The base URL keeps its own path: it is joined to the operation's path with one slash. A request
// with no body has no Content-Type. An empty reply (204) is no JSON and answers null.
void add_request_function(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config) {
  if (needs.merged) add_header_setter(out);
  if (needs.path_values) {
    add_path_segment(out);
    add_send_as_written(out);
  }
  if (needs.styled) add_style_value(out);
  if (needs.cookie_pairs) add_cookie_pairs(out);
  if (needs.deep_pairs) add_deep_pairs(out);
  add_signature(out, needs);
  std::string base = "BASE_URL";
  if (needs.own_servers) {
    out.add("  // The operation's own server; a relative one stands on the API's address.");
    out.add("  const base = server === undefined ? BASE_URL");
    out.add("    : /^[a-z][a-z0-9+.-]*:/i.test(server) ? server : new URL(server, BASE_URL).href;");
    base = "base";
  }
  if (needs.path_values) {
    out.add("  const target = " + base + ".replace(/\\/+$/, '') + '/' + path.replace(/^\\/+/, '');");
    out.add("  const url = new URL(target);");
  } else {
    out.add("  const url = new URL(" + base + ".replace(/\\/+$/, '') + '/' + path.replace(/^\\/+/, ''));");
  }
  out.add("  ");
  out.add("  if (params) {");
  out.add("    Object.entries(params).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) {");
  out.add("        url.searchParams.append(key, String(value));");
  out.add("      }");
  out.add("    });");
  out.add("  }");
  out.add("  ");
  std::string body;
  if (needs.merged) {
    out.add("  // A form, a file or a text brings its own content type; a JSON value goes as application/json.");
    out.add("  const encoded = body instanceof URLSearchParams || body instanceof FormData || body instanceof Blob;");
    out.add("  const headers: Record<string, string> =");
    out.add("    body === undefined || encoded ? {} : { 'Content-Type': 'application/json' };");
    add_parameter_headers(out, needs);
    body = "encoded ? (body as URLSearchParams | FormData | Blob)"
           " : body !== undefined ? JSON.stringify(body) : undefined";
  } else {
    out.add("  const headers: Record<string, string> =");
    out.add("    body === undefined ? {} : { 'Content-Type': 'application/json' };");
    out.add("  ");
    body = "body !== undefined ? JSON.stringify(body) : undefined";
  }
  add_auth(out, needs, config);
  if (needs.merged) out.add("  if (cookies.length > 0) setHeader(headers, 'Cookie', cookies.join('; '));");
  out.add("  ");
  if (needs.path_values) {
    out.add("  const init = {");
    out.add("    method,");
    out.add("    headers,");
    out.add("    body: " + body + ",");
    out.add("  };");
    out.add("  const response = DOT_SEGMENT.test(path)");
    out.add("    ? await sendAsWritten(target, url, init)");
    out.add("    : await fetch(url.toString(), init);");
  } else {
    out.add("  const response = await fetch(url.toString(), {");
    out.add("    method,");
    out.add("    headers,");
    out.add("    body: " + body + ",");
    out.add("  });");
  }
  out.add("  ");
  out.add("  if (!response.ok) {");
  out.add("    throw new Error(`HTTP ${response.status}: ${response.statusText}`);");
  out.add("  }");
  out.add("  ");
  out.add("  const text = await response.text();");
  out.add("  return text.trim() ? JSON.parse(text) : null;");
  out.add("}");
  out.add("");
}

}  // namespace md::generate_spec
