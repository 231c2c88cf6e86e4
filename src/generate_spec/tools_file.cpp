#include "generate_spec/tools_file.h"

#include <set>
#include <utility>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/text_lines.h"
#include "generate_spec/ts_escape.h"

namespace md::generate_spec {
namespace {

bool guarded(const GenerationFeatures& features) { return features.auth != "none"; }

void add_file_head(TextLines& out, std::string_view group, const GenerationConfig& config) {
  const GenerationFeatures& f = config.features;
  out.add("import { ToolDecorator as Tool, z, ExecutionContext, Injectable } from '@quellwork/core';");
  if (guarded(f)) {
    out.add("import { auth } from '../../guards/auth.js';");
    out.add("import { UseGuards } from '@quellwork/core';");
  }
  if (f.caching) out.add("import { Cache } from '@quellwork/core';");
  if (f.rate_limiting) out.add("import { RateLimit } from '@quellwork/core';");
  out.add("");
  out.add("const BASE_URL = process.env." + environment_prefix(group) + "_BASE_URL || '" +
          ts_single_quoted(config.spec.base_url) + "';");
  out.add("");
}

// Where the API key goes: under the name and in the place (header or query) of its scheme.
struct ApiKeyPlace {
  std::string name;
  bool in_query = false;
};

std::optional<ApiKeyPlace> place_of(const std::optional<std::string>& name, const std::optional<std::string>& in) {
  if (!name || name->empty() || !in || (*in != "header" && *in != "query")) return std::nullopt;
  return ApiKeyPlace{*name, *in == "query"};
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
  return {"X-API-Key", false};
}

void add_auth_headers(TextLines& out, const OperationGroup& group, const GenerationConfig& config) {
  const std::string& auth = config.features.auth;
  if (auth == "bearer") {
    out.add("  if (process.env.API_BEARER_TOKEN) {");
    out.add("    headers['Authorization'] = `Bearer ${process.env.API_BEARER_TOKEN}`;");
    out.add("  }");
  } else if (auth == "api-key") {
    const ApiKeyPlace place = api_key_place(group, config.spec);
    const std::string name = ts_single_quoted(place.name);
    out.add("  if (process.env.API_KEY) {");
    out.add(place.in_query ? "    url.searchParams.set('" + name + "', process.env.API_KEY);"
                           : "    headers['" + name + "'] = process.env.API_KEY;");
    out.add("  }");
  }
}

// The base URL keeps its own path: it is joined to the operation's path with one slash. An
// empty reply (204) is no JSON and answers null.
void add_request_function(TextLines& out, const OperationGroup& group, const GenerationConfig& config) {
  out.add("async function makeRequest(");
  out.add("  method: string,");
  out.add("  path: string,");
  out.add("  params?: Record<string, unknown>,");
  out.add("  body?: unknown");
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
  out.add("  const headers: Record<string, string> = {");
  out.add("    'Content-Type': 'application/json',");
  out.add("  };");
  out.add("  ");
  add_auth_headers(out, group, config);
  out.add("  ");
  out.add("  const response = await fetch(url.toString(), {");
  out.add("    method,");
  out.add("    headers,");
  out.add("    body: body ? JSON.stringify(body) : undefined,");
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

std::string parameter_schema(const ApiParameter& p) {
  std::string schema;
  if (p.type == "number" || p.type == "integer") {
    schema = "z.number()";
  } else if (p.type == "boolean") {
    schema = "z.boolean()";
  } else if (p.type == "array") {
    schema = "z.array(z.unknown())";
  } else if (p.type == "object") {
    schema = "z.record(z.unknown())";
  } else {
    schema = "z.string()";
  }
  return p.required ? schema : schema + ".optional()";
}

// The input key of each parameter: its identifier, with a numeric suffix where an earlier
// parameter (or the request body, always "body") has it, so that one name in two places is kept
// twice.
std::vector<std::string> input_keys(const ParsedApi& api) {
  std::set<std::string> taken;
  if (api.request_body) taken.insert("body");
  std::vector<std::string> keys;
  for (const ApiParameter& p : api.parameters) keys.push_back(claim_unique(taken, sanitize_identifier(p.name), "_"));
  return keys;
}

std::string input_schema(const ParsedApi& api, const std::vector<std::string>& keys) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    entries.push_back("      " + keys[i] + ": " + parameter_schema(api.parameters[i]));
  }
  if (api.request_body) entries.push_back("      body: z.record(z.unknown())");
  if (entries.empty()) return "z.object({})";
  std::string schema = "z.object({\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) schema += ",\n";
    schema += entries[i];
  }
  return schema + "\n    })";
}

std::string description_line(const ParsedApi& api) {
  const std::optional<std::string>& text = api.description ? api.description : api.summary;
  if (text) return "    description: `" + ts_template_text(*text) + "`,";
  return "    description: '" + ts_single_quoted(api.method + " " + api.path) + "',";
}

// The operation's path as the body of a template literal: the literal text escaped, each
// {name} of a path parameter replaced by its URL-encoded input value.
std::string path_template(const ParsedApi& api, const std::vector<std::string>& keys) {
  struct Piece {
    std::string text;
    bool placeholder;
  };
  std::vector<Piece> pieces{{api.path, false}};
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (p.in != "path") continue;
    const std::string needle = "{" + p.name + "}";
    const std::string value = "${encodeURIComponent(String(input." + keys[i] + "))}";
    std::vector<Piece> next;
    for (Piece& piece : pieces) {
      if (piece.placeholder) {
        next.push_back(std::move(piece));
        continue;
      }
      std::size_t start = 0;
      for (std::size_t at; (at = piece.text.find(needle, start)) != std::string::npos; start = at + needle.size()) {
        next.push_back({piece.text.substr(start, at - start), false});
        next.push_back({value, true});
      }
      next.push_back({piece.text.substr(start), false});
    }
    pieces = std::move(next);
  }
  std::string out;
  for (const Piece& piece : pieces) out += piece.placeholder ? piece.text : ts_template_text(piece.text);
  return out;
}

// Query names that the operation lists more than once: every value of them is sent.
std::set<std::string> repeated_query_names(const ParsedApi& api) {
  std::set<std::string> seen, repeated;
  for (const ApiParameter& p : api.parameters) {
    if (p.in == "query" && !seen.insert(p.name).second) repeated.insert(p.name);
  }
  return repeated;
}

// The query lines of the tool; answers the path and the query-parameter arguments of its request.
std::pair<std::string, std::string> add_query(TextLines& out, const ParsedApi& api,
                                              const std::vector<std::string>& keys) {
  const std::set<std::string> repeated = repeated_query_names(api);
  bool has_query = false;
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (p.in != "query" || repeated.count(p.name)) continue;
    if (!has_query) out.add("    const queryParams: Record<string, unknown> = {};");
    has_query = true;
    out.add("    if (input." + keys[i] + " !== undefined) queryParams['" + ts_single_quoted(p.name) + "'] = input." +
            keys[i] + ";");
  }
  if (has_query) out.add("    ");
  const std::string params = has_query ? "queryParams" : "undefined";
  if (repeated.empty()) return {"path", params};
  // A record holds one value per name, so these go with the path.
  out.add("    const repeatedQuery = new URLSearchParams();");
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (p.in != "query" || !repeated.count(p.name)) continue;
    out.add("    if (input." + keys[i] + " !== undefined) repeatedQuery.append('" + ts_single_quoted(p.name) +
            "', String(input." + keys[i] + "));");
  }
  out.add("    const query = repeatedQuery.toString();");
  out.add("    ");
  const std::string joiner = api.path.find('?') == std::string::npos ? "?" : "&";
  return {"query ? `${path}" + joiner + "${query}` : path", params};
}

void add_tool(TextLines& out, const GroupedOperation& op, const GenerationFeatures& f) {
  const ParsedApi& api = op.api;
  const std::string& tool = op.names.tool;
  const std::string method = ts_single_quoted(api.method);
  const std::vector<std::string> keys = input_keys(api);
  out.add("");
  out.add("  @Tool({");
  out.add("    name: '" + ts_single_quoted(tool) + "',");
  out.add(description_line(api));
  out.add("    inputSchema: " + input_schema(api, keys));
  out.add("  })");
  if (guarded(f)) out.add("  @UseGuards(auth)");
  if (f.caching) out.add("  @Cache({ ttl: 60 })");
  if (f.rate_limiting) out.add("  @RateLimit({ requests: 100, window: '1m' })");
  out.add("  async " + op.names.method + "(input: any, ctx: ExecutionContext) {");
  out.add("    ctx.logger.info('" + method + " " + ts_single_quoted(tool) + "', { path: '" +
          ts_single_quoted(api.path) + "' });");
  out.add("    ");
  out.add("    const path = `" + path_template(api, keys) + "`;");
  out.add("    ");
  const auto [path, params] = add_query(out, api, keys);
  if (api.request_body) {
    out.add("    const body = input.body;");
    out.add("    ");
  }
  out.add("    return makeRequest('" + method + "', " + path + ", " + params + (api.request_body ? ", body);" : ");"));
  out.add("  }");
}

}  // namespace

std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config) {
  TextLines out;
  add_file_head(out, group.name, config);
  add_request_function(out, group, config);
  out.add("/**");
  out.add(" * " + ts_comment_text(group.name) + " Tools");
  out.add(" */");
  out.add("@Injectable()");
  out.add("export class " + group.stem + "Tools {");
  for (const GroupedOperation& op : group.operations) add_tool(out, op, config.features);
  out.add("}");
  return out.take();
}

}  // namespace md::generate_spec
