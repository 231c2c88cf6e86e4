#include "generate_spec/tools_file.h"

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

void add_auth_headers(TextLines& out, const std::string& auth) {
  if (auth == "bearer") {
    out.add("  if (process.env.API_BEARER_TOKEN) {");
    out.add("    headers['Authorization'] = `Bearer ${process.env.API_BEARER_TOKEN}`;");
    out.add("  }");
  } else if (auth == "api-key") {
    out.add("  if (process.env.API_KEY) {");
    out.add("    headers['X-API-Key'] = process.env.API_KEY;");
    out.add("  }");
  }
}

// The base URL keeps its own path: it is joined to the operation's path with one slash. An
// empty reply (204) is no JSON and answers null.
void add_request_function(TextLines& out, const std::string& auth) {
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
  add_auth_headers(out, auth);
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

std::string input_schema(const ParsedApi& api) {
  std::vector<std::string> entries;
  for (const ApiParameter& p : api.parameters) {
    entries.push_back("      " + sanitize_identifier(p.name) + ": " + parameter_schema(p));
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
std::string path_template(const ParsedApi& api) {
  struct Piece {
    std::string text;
    bool placeholder;
  };
  std::vector<Piece> pieces{{api.path, false}};
  for (const ApiParameter& p : api.parameters) {
    if (p.in != "path") continue;
    const std::string needle = "{" + p.name + "}";
    const std::string value = "${encodeURIComponent(String(input." + sanitize_identifier(p.name) + "))}";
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

void add_tool(TextLines& out, const ParsedApi& api, const GenerationFeatures& f) {
  const std::string tool = tool_name(api);
  const std::string method = ts_single_quoted(api.method);
  out.add("");
  out.add("  @Tool({");
  out.add("    name: '" + ts_single_quoted(tool) + "',");
  out.add(description_line(api));
  out.add("    inputSchema: " + input_schema(api));
  out.add("  })");
  if (guarded(f)) out.add("  @UseGuards(auth)");
  if (f.caching) out.add("  @Cache({ ttl: 60 })");
  if (f.rate_limiting) out.add("  @RateLimit({ requests: 100, window: '1m' })");
  out.add("  async " + method_name(tool) + "(input: any, ctx: ExecutionContext) {");
  out.add("    ctx.logger.info('" + method + " " + ts_single_quoted(tool) + "', { path: '" +
          ts_single_quoted(api.path) + "' });");
  out.add("    ");
  out.add("    const path = `" + path_template(api) + "`;");
  out.add("    ");
  bool has_query = false;
  for (const ApiParameter& p : api.parameters) {
    if (p.in != "query") continue;
    if (!has_query) out.add("    const queryParams: Record<string, unknown> = {};");
    has_query = true;
    const std::string id = sanitize_identifier(p.name);
    out.add("    if (input." + id + " !== undefined) queryParams['" + ts_single_quoted(p.name) + "'] = input." + id + ";");
  }
  if (has_query) out.add("    ");
  if (api.request_body) {
    out.add("    const body = input.body;");
    out.add("    ");
  }
  const std::string query = has_query ? "queryParams" : "undefined";
  out.add("    return makeRequest('" + method + "', path, " + query + (api.request_body ? ", body);" : ");"));
  out.add("  }");
}

}  // namespace

std::string render_tools_file(std::string_view group, const std::vector<ParsedApi>& operations,
                              const GenerationConfig& config) {
  TextLines out;
  add_file_head(out, group, config);
  add_request_function(out, config.features.auth);
  out.add("/**");
  out.add(" * " + ts_comment_text(group) + " Tools");
  out.add(" */");
  out.add("@Injectable()");
  out.add("export class " + to_pascal_case(group) + "Tools {");
  for (const ParsedApi& api : operations) add_tool(out, api, config.features);
  out.add("}");
  return out.take();
}

}  // namespace md::generate_spec
