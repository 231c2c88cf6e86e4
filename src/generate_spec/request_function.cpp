#include "generate_spec/request_function.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "generate_spec/ts_escape.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

// Where the API key goes: under the name and in the place of its scheme.
enum class KeyPlace { header, query, cookie };

struct ApiKeyPlace {
  std::string name;
  KeyPlace place = KeyPlace::header;
};

std::optional<ApiKeyPlace> place_of(const std::optional<std::string>& name, const std::optional<std::string>& in) {
  if (!name || name->empty() || !in) return std::nullopt;
  if (*in == "header") return ApiKeyPlace{*name, KeyPlace::header};
  if (*in == "query") return ApiKeyPlace{*name, KeyPlace::query};
  if (*in == "cookie") return ApiKeyPlace{*name, KeyPlace::cookie};
  return std::nullopt;
}

std::optional<ApiKeyPlace> place_of(const std::optional<AuthConfig>& auth) {
  if (!auth || auth->type != "api-key") return std::nullopt;
  return place_of(auth->name, auth->in);
}

// The first operation's key that says its place, else the specification's global one, else its
// only API-key scheme; an "X-API-Key" header when none does.
ApiKeyPlace api_key_place(const OperationGroup& group, const ParsedSpec& spec) {
  for (const GroupedOperation& op : group.operations) {
    if (auto place = place_of(op.api.auth)) return *place;
  }
  if (auto place = place_of(spec.global_auth)) return *place;
  std::vector<ApiKeyPlace> schemes;
  for (const auto& [name, scheme] : spec.security_schemes) {
    if (scheme.type != "apiKey" && scheme.type != "api-key") continue;
    if (auto place = place_of(scheme.name, scheme.in)) schemes.push_back(*place);
  }
  if (schemes.size() == 1) return schemes.front();
  return {"X-API-Key", KeyPlace::header};
}

// With `merged`, headers are set over any of the same name in another case, and the key of a
// cookie place joins the cookies.
void add_auth_headers(TextLines& out, const OperationGroup& group, const GenerationConfig& config, bool merged) {
  const std::string& auth = config.features.auth;
  if (auth == "bearer") {
    out.add("  if (process.env.API_BEARER_TOKEN) {");
    out.add(merged ? "    setHeader(headers, 'Authorization', `Bearer ${process.env.API_BEARER_TOKEN}`);"
                   : "    headers['Authorization'] = `Bearer ${process.env.API_BEARER_TOKEN}`;");
    out.add("  }");
  } else if (auth == "api-key") {
    const ApiKeyPlace key = api_key_place(group, config.spec);
    const std::string name = ts_single_quoted(key.name);
    out.add("  if (process.env.API_KEY) {");
    if (key.place == KeyPlace::query) {
      out.add("    url.searchParams.set('" + name + "', process.env.API_KEY);");
    } else if (key.place == KeyPlace::cookie) {
      out.add("    cookies.push('" + ts_single_quoted(key.name + "=") + "' + encodeURIComponent(process.env.API_KEY));");
    } else if (merged) {
      out.add("    setHeader(headers, '" + name + "', process.env.API_KEY);");
    } else {
      out.add("    headers['" + name + "'] = process.env.API_KEY;");
    }
    out.add("  }");
  }
}

bool key_in_cookie(const OperationGroup& group, const GenerationConfig& config) {
  return config.features.auth == "api-key" && api_key_place(group, config.spec).place == KeyPlace::cookie;
}

void add_header_setter(TextLines& out) {
  out.add("// Sets a header in place of any of the same name in another case.");
  out.add("function setHeader(headers: Record<string, string>, name: string, value: string) {");
  out.add("  Object.keys(headers).forEach((key) => {");
  out.add("    if (key.toLowerCase() === name.toLowerCase()) delete headers[key];");
  out.add("  });");
  out.add("  headers[name] = value;");
  out.add("}");
  out.add("");
}

// The parameters' headers over the template's own, and their cookies collected.
void add_parameter_headers(TextLines& out) {
  out.add("  if (headerParams) {");
  out.add("    Object.entries(headerParams).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) setHeader(headers, key, String(value));");
  out.add("    });");
  out.add("  }");
  out.add("  const cookies: string[] = [];");
  out.add("  if (cookieParams) {");
  out.add("    Object.entries(cookieParams).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) cookies.push(key + '=' + encodeURIComponent(String(value)));");
  out.add("    });");
  out.add("  }");
  out.add("  ");
}

}  // namespace

std::string form_media_type(const ParsedApi& api) {
  if (!api.request_body) return "";
  const bool has_fields = std::any_of(api.parameters.begin(), api.parameters.end(),
                                      [](const ApiParameter& p) { return p.in == "formData"; });
  if (!has_fields) return "";
  const std::string type = ascii_lower(api.request_body->content_type);
  if (type.rfind("multipart/form-data", 0) == 0) return "multipart/form-data";
  if (type.rfind("application/x-www-form-urlencoded", 0) == 0) return "application/x-www-form-urlencoded";
  return "";
}

bool sends_headers_or_forms(const OperationGroup& group, const GenerationConfig& config) {
  for (const GroupedOperation& op : group.operations) {
    if (!form_media_type(op.api).empty()) return true;
    for (const ApiParameter& p : op.api.parameters) {
      if (p.in == "header" || p.in == "cookie") return true;
    }
  }
  return key_in_cookie(group, config);
}

// The base URL keeps its own path: it is joined to the operation's path with one slash. An
// empty reply (204) is no JSON and answers null.
void add_request_function(TextLines& out, const OperationGroup& group, const GenerationConfig& config) {
  const bool merged = sends_headers_or_forms(group, config);
  if (merged) add_header_setter(out);
  out.add("async function makeRequest(");
  out.add("  method: string,");
  out.add("  path: string,");
  out.add("  params?: Record<string, unknown>,");
  if (merged) {
    out.add("  body?: unknown,");
    out.add("  headerParams?: Record<string, unknown>,");
    out.add("  cookieParams?: Record<string, unknown>");
  } else {
    out.add("  body?: unknown");
  }
  out.add("): Promise<unknown> {");
  out.add("  const url = new URL(BASE_URL.replace(/\\/+$/, '') + '/' + path.replace(/^\\/+/, ''));");
  out.add("  ");
  out.add("  if (params) {");
  out.add("    Object.entries(params).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) {");
  out.add("        url.searchParams.append(key, String(value));");
  out.add("      }");
  out.add("    });");
  out.add("  }");
  out.add("  ");
  if (merged) {
    out.add("  // A form body brings its own content type.");
    out.add("  const form = body instanceof URLSearchParams || body instanceof FormData;");
    out.add("  const headers: Record<string, string> = form ? {} : { 'Content-Type': 'application/json' };");
    add_parameter_headers(out);
  } else {
    out.add("  const headers: Record<string, string> = {");
    out.add("    'Content-Type': 'application/json',");
    out.add("  };");
    out.add("  ");
  }
  add_auth_headers(out, group, config, merged);
  if (merged) out.add("  if (cookies.length > 0) setHeader(headers, 'Cookie', cookies.join('; '));");
  out.add("  ");
  out.add("  const response = await fetch(url.toString(), {");
  out.add("    method,");
  out.add("    headers,");
  out.add(merged ? "    body: form ? (body as URLSearchParams | FormData) : body ? JSON.stringify(body) : undefined,"
                 : "    body: body ? JSON.stringify(body) : undefined,");
  out.add("  });");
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
