#include "generate_spec/tools_file.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/request_body.h"
#include "generate_spec/request_function.h"
#include "generate_spec/text_lines.h"
#include "generate_spec/ts_escape.h"
#include "generate_spec/value_forms.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

bool guarded(const GenerationFeatures& features) { return features.auth != "none"; }

void add_file_head(TextLines& out, const OperationGroup& group, const GenerationConfig& config,
                   const ProjectServers& servers) {
  const GenerationFeatures& f = config.features;
  out.add("import { ToolDecorator as Tool, z, ExecutionContext, Injectable } from '@quellwork/core';");
  if (guarded(f)) {
    out.add("import { auth } from '../../guards/auth.js';");
    out.add("import { UseGuards } from '@quellwork/core';");
  }
  if (f.caching) out.add("import { Cache } from '@quellwork/core';");
  if (f.rate_limiting) out.add("import { RateLimit } from '@quellwork/core';");
  out.add("");
  out.add("const BASE_URL = process.env." + group.base_env + " || '" +
          ts_single_quoted(servers.base_url()) + "';");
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
  if (takes_body_input(api)) taken.insert("body");
  std::vector<std::string> keys;
  for (const ApiParameter& p : api.parameters) keys.push_back(claim_unique(taken, sanitize_identifier(p.name), "_"));
  return keys;
}

// The operation's inputs: its parameters, but for the form fields of a body it does not send (a
// GET's or HEAD's), and its body.
std::string input_schema(const ParsedApi& api, const std::vector<std::string>& keys, const std::string& source) {
  const bool body_left_out = api.request_body && !sends_body(api);
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    if (body_left_out && api.parameters[i].in == "formData") continue;
    entries.push_back("      " + keys[i] + ": " + parameter_schema(api.parameters[i]));
  }
  if (takes_body_input(api)) entries.push_back("      body: " + body_input_schema(api, source));
  if (entries.empty()) return "z.object({})";
  std::string schema = "z.object({\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) schema += ",\n";
    schema += entries[i];
  }
  return schema + "\n    })";
}

bool written(const std::optional<std::string>& text) { return text && !trim(*text).empty(); }

// The description, else the summary (a blank one counts as none), else method and path.
std::string description_line(const ParsedApi& api) {
  const std::optional<std::string>& text = written(api.description) ? api.description : api.summary;
  if (written(text)) return "    description: `" + ts_template_text(*text) + "`,";
  return "    description: '" + ts_single_quoted(api.method + " " + api.path) + "',";
}

// The operation's path without the fragment that some documents tell operations apart by: no
// part of the request.
std::string request_path(const ParsedApi& api) { return api.path.substr(0, api.path.find('#')); }

// The request path as the body of a template literal: the literal text escaped, each {name} of a
// path parameter replaced by its input value as a path segment.
std::string path_template(const ParsedApi& api, const std::vector<std::string>& keys) {
  struct Piece {
    std::string text;
    bool placeholder;
  };
  std::vector<Piece> pieces{{request_path(api), false}};
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (p.in != "path") continue;
    const std::string needle = "{" + p.name + "}";
    const std::string value = "${" + path_value(p, keys[i]) + "}";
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

using ValueOf = std::string (*)(const ApiParameter&, const std::string&);

std::string input_value(const ApiParameter&, const std::string& key) { return "input." + key; }

// The record of the parameters that `in_record` picks, declared as `record`, each input written as
// `value_of` says; answers its name, or "undefined" when the operation has none of them.
template <class Pick>
std::string add_record(TextLines& out, const ParsedApi& api, const std::vector<std::string>& keys, Pick in_record,
                       const std::string& record, ValueOf value_of = input_value) {
  bool any = false;
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (!in_record(p)) continue;
    if (!any) out.add("    const " + record + ": Record<string, unknown> = {};");
    any = true;
    out.add("    if (input." + keys[i] + " !== undefined) " + record + "['" + ts_single_quoted(p.name) + "'] = " +
            value_of(p, keys[i]) + ";");
  }
  if (!any) return "undefined";
  out.add("    ");
  return record;
}

std::string add_place_record(TextLines& out, const ParsedApi& api, const std::vector<std::string>& keys,
                             const std::string& place, const std::string& record, ValueOf value_of) {
  return add_record(out, api, keys, [&](const ApiParameter& p) { return p.in == place; }, record, value_of);
}

// The query lines of the tool; answers the path and the query-parameter arguments of its request.
// A record holds one value per name: names given twice, and arrays and objects written otherwise
// than comma-joined, go with the path.
std::pair<std::string, std::string> add_query(TextLines& out, const ParsedApi& api,
                                              const std::vector<std::string>& keys) {
  const std::set<std::string> repeated = repeated_query_names(api);
  auto with_path = [&](const ApiParameter& p) {
    return repeated.count(p.name) > 0 || value_form(p).spread != ValueSpread::single || p.allow_reserved;
  };
  const std::string params =
      add_record(out, api, keys, [&](const ApiParameter& p) { return p.in == "query" && !with_path(p); }, "queryParams");
  // Values that keep reserved characters are written apart from those encoded whole.
  std::vector<std::string> parts;
  for (const bool reserved : {false, true}) {
    const char* target = reserved ? "reservedQuery" : "repeatedQuery";
    bool declared = false;
    for (std::size_t i = 0; i < api.parameters.size(); ++i) {
      const ApiParameter& p = api.parameters[i];
      if (p.in != "query" || !with_path(p) || p.allow_reserved != reserved) continue;
      if (!declared) out.add(std::string("    const ") + target + (reserved ? " = new ReservedQuery();" : " = new URLSearchParams();"));
      declared = true;
      out.add(append_line(value_form(p), target, p.name, keys[i]));
    }
    if (declared) parts.push_back(std::string(target) + ".toString()");
  }
  if (parts.empty()) return {"path", params};
  if (parts.size() == 1) {
    out.add("    const query = " + parts.front() + ";");
  } else {
    out.add("    const query = [" + parts[0] + ", " + parts[1] + "].filter((part) => part !== '').join('&');");
  }
  out.add("    ");
  const std::string joiner = request_path(api).find('?') == std::string::npos ? "?" : "&";
  return {"query ? `${path}" + joiner + "${query}` : path", params};
}

// The places of the operation's API keys as the request function takes them: one place, or a
// list where the file's keys have variables of their own or go several at once.
std::string key_argument(const std::vector<ApiKeyPlace>& places, bool key_list) {
  auto place = [&](const ApiKeyPlace& p) {
    return "{ in: '" + p.in + "', name: '" + ts_single_quoted(p.name) + "'" +
           (key_list ? ", env: '" + ts_single_quoted(p.env) + "'" : "") + " }";
  };
  if (places.empty()) return "undefined";
  if (!key_list) return place(places.front());
  std::string out;
  for (const ApiKeyPlace& p : places) out += (out.empty() ? "" : ", ") + place(p);
  return "[" + out + "]";
}

// The arguments of the request call after the path and query: the body, the header and cookie
// records, the API keys' places and the operation's own server, each only where a later one is given.
std::string call_arguments(bool body, const std::string& headers, const std::string& cookies, const std::string& keys,
                           const std::string& server) {
  std::vector<std::string> args{body ? "body" : "undefined", headers, cookies, keys,
                                server.empty() ? "undefined" : server};
  while (!args.empty() && args.back() == "undefined") args.pop_back();
  std::string out;
  for (const std::string& arg : args) out += ", " + arg;
  return out;
}

void add_tool(TextLines& out, const GroupedOperation& op, const GenerationConfig& config,
              const ProjectEnvironment& environment, const RequestNeeds& needs, const FileServers& servers) {
  const GenerationFeatures& f = config.features;
  const ParsedApi& api = op.api;
  const std::string& tool = op.names.tool;
  const std::string method = ts_single_quoted(api.method);
  const std::vector<std::string> keys = input_keys(api);
  out.add("");
  out.add("  @Tool({");
  out.add("    name: '" + ts_single_quoted(tool) + "',");
  out.add(description_line(api));
  out.add("    inputSchema: " + input_schema(api, keys, config.spec.source));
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
  const std::string headers = add_place_record(out, api, keys, "header", "headerParams", header_value);
  const std::string cookies = add_place_record(out, api, keys, "cookie", "cookieParams", cookie_value);
  if (sends_body(api)) add_body_lines(out, api, keys);
  const std::vector<ApiKeyPlace> places = environment.keys.credentials(api, f.auth);
  const std::string server = servers.argument(environment.servers.own(api));
  out.add("    return makeRequest('" + method + "', " + path + ", " + params +
          call_arguments(sends_body(api), headers, cookies, key_argument(places, needs.key_list), server) + ");");
  out.add("  }");
}

}  // namespace

std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config,
                              const ProjectEnvironment& environment) {
  TextLines out;
  add_file_head(out, group, config, environment.servers);
  const RequestNeeds needs = request_needs(group, config, environment);
  const FileServers servers = file_servers(group, environment.servers);
  add_request_function(out, needs, config, servers);
  out.add("/**");
  out.add(" * " + ts_comment_text(group.name) + " Tools");
  out.add(" */");
  out.add("@Injectable()");
  out.add("export class " + group.stem + "Tools {");
  for (const GroupedOperation& op : group.operations) add_tool(out, op, config, environment, needs, servers);
  out.add("}");
  return out.take();
}

std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config) {
  return render_tools_file(group, config, ProjectEnvironment(config, {group}));
}

}  // namespace md::generate_spec
