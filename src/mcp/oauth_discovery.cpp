/*
 * Turns announcements in a server's log output into discovery records, by two paths. A marker
 * block is read strictly as JSON, while a plain message yields only a port, around which a record
 * is composed. Both paths then store the record under the project path and, when an app handle is
 * present, emit it as an event. The getters read the same shared map, so they see the latest
 * record of each project.
 */
#include "mcp/oauth_discovery.h"

#include <algorithm>

#include "mcp/log_lines.h"
#include "util/redaction.h"
#include "util/unicode_case.h"

namespace md::mcp {
namespace {

// The members of a record in field order: from an object (all required, each once) or from an
// array of exactly that many values.
Result<std::vector<const json*>> record_fields(const json& value, const StrictJson& parsed, const std::string& pointer,
                                               std::initializer_list<const char*> fields, const std::string& name) {
  // Holds pointers into `value`, not copies, so the parsed document must outlive the list.
  std::vector<const json*> out;
  if (value.is_array()) {
    if (value.size() != fields.size()) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct " + name + " with " +
                  std::to_string(fields.size()) + " elements");
    }
    // In positional form the place alone gives the meaning: the first item stands for the first
    // name in `fields`, and so on.
    for (const json& item : value) out.push_back(&item);
    return out;
  }
  if (!value.is_object()) return fail("invalid type: " + json_kind_text(value) + ", expected struct " + name);
  for (const char* field : fields) {
    // Repeats are looked up in the strict reader's result, with `pointer` naming the object inside
    // the document, because a json object holds just one value per key and `find` could not show
    // them.
    if (has_repeated_key(parsed, pointer, field)) return fail(std::string("duplicate field `") + field + "`");
    auto it = value.find(field);
    if (it == value.end()) return fail(std::string("missing field `") + field + "`");
    out.push_back(&*it);
  }
  return out;
}

Result<std::string> text_field(const json* value, const char* name) {
  if (!value->is_string()) return fail("invalid type: " + json_kind_text(*value) + ", expected a string for `" + name + "`");
  return value->get<std::string>();
}

Result<std::vector<std::string>> texts_field(const json* value, const char* name) {
  std::vector<std::string> out;
  if (value->is_array()) {
    for (const json& item : *value) {
      // Stopping at the first item that is not a string leaves `out` shorter than the array, which
      // the size comparison then catches: ["a", 1, "b"] gives 1 of 3 and fails. An empty array
      // gives 0 of 0 and is accepted.
      if (!item.is_string()) break;
      out.push_back(item.get<std::string>());
    }
    if (out.size() == value->size()) return out;
  }
  return fail(std::string("invalid value, expected a sequence of strings for `") + name + "`");
}

Result<std::uint16_t> port_field(const json* value) {
  if (!value->is_number_integer()) return fail("invalid type: " + json_kind_text(*value) + ", expected u16 for `port`");
  // The sign test comes first, so that a negative number is refused before it could be converted
  // to an unsigned one. 0 and 65535 pass, 65536 does not; 80.0 has already failed above as a
  // non-integer.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > 65535) {
    return fail("invalid value: integer `" + value->dump() + "`, expected u16 for `port`");
  }
  return static_cast<std::uint16_t>(value->get<std::uint64_t>());
}

// Reads the fields one by one and returns the first failure, so a caller gets a complete record or
// none.
Result<OAuthDiscoveryInfo> discovery_from(const StrictJson& parsed) {
  const bool positional = parsed.value.is_array();
  auto fields = record_fields(parsed.value, parsed, "",
                              {"type", "port", "resourceUri", "authorizationServers", "scopesSupported",
                               "wellKnownEndpoints"},
                              "OAuthDiscoveryInfo");
  if (!fields) return fields.failure();
  // The indexes below follow the order of the name list above, so the two must change together.
  const auto& f = *fields;
  OAuthDiscoveryInfo info;
  auto type = text_field(f[0], "type");
  if (!type) return type.failure();
  info.type = *type;
  auto port = port_field(f[1]);
  if (!port) return port.failure();
  info.port = *port;
  auto resource = text_field(f[2], "resourceUri");
  if (!resource) return resource.failure();
  info.resource_uri = *resource;
  auto servers = texts_field(f[3], "authorizationServers");
  if (!servers) return servers.failure();
  info.authorization_servers = *servers;
  auto scopes = texts_field(f[4], "scopesSupported");
  if (!scopes) return scopes.failure();
  info.scopes_supported = *scopes;
  // The pointer must match the form of the outer record: its sixth value has index 5 in an array,
  // but is found by key in an object. The endpoints may themselves come in either form, whatever
  // the outer one is.
  auto endpoints = record_fields(*f[5], parsed, positional ? "/5" : "/wellKnownEndpoints",
                                 {"authorizationServer", "protectedResource"}, "WellKnownEndpoints");
  if (!endpoints) return endpoints.failure();
  auto authorization = text_field((*endpoints)[0], "authorizationServer");
  if (!authorization) return authorization.failure();
  auto protected_resource = text_field((*endpoints)[1], "protectedResource");
  if (!protected_resource) return protected_resource.failure();
  info.well_known_endpoints = {*authorization, *protected_resource};
  return info;
}

// A newer record replaces the one stored for the same project. `project_path` must hold a value
// here; both callers return early when it does not.
void store(const DiscoveryContext& context, const OAuthDiscoveryInfo& info) {
  context.discoveries->with([&](auto& map) { map[*context.project_path] = info; });
}

// Callers store the record first, so a missing app or a failed event costs only the announcement
// and the record can still be fetched.
void announce(const DiscoveryContext& context, const OAuthDiscoveryInfo& info, const std::string& success_line) {
  if (!context.app) return;
  auto emitted = emit_oauth_discovery(*context.app, *context.project_path, info);
  if (emitted) {
    log_out(success_line);
  } else {
    log_err("[MCP] Failed to emit OAuth discovery event: " + emitted.error());
  }
}

// The run of ASCII digits right after the first `marker` in `text`, when it reads as a port.
std::optional<std::uint16_t> port_after(std::string_view text, std::string_view marker) {
  // Only the first marker is tried: when no digit follows it, a later one in the text is not
  // looked at.
  std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint32_t port = 0;
  std::size_t digits = 0;
  for (std::size_t i = at + marker.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    port = port * 10 + static_cast<std::uint32_t>(text[i] - '0');
    // Checking after each digit also keeps the sum from overflowing: `port` is at most 65535
    // before the next step, which can reach 655359 at most. "70000" is refused at its fifth digit.
    if (port > 65535) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

// Writes the same keys that discovery_from reads, in the same order, so a record written here can
// be read back by parse_oauth_discovery.
ordered_json to_json(const OAuthDiscoveryInfo& info) {
  ordered_json out;
  out["type"] = info.type;
  out["port"] = info.port;
  out["resourceUri"] = info.resource_uri;
  out["authorizationServers"] = info.authorization_servers;
  out["scopesSupported"] = info.scopes_supported;
  // A braced list of pairs that each start with a string becomes a JSON object, not an array of
  // arrays.
  out["wellKnownEndpoints"] = {{"authorizationServer", info.well_known_endpoints.authorization_server},
                               {"protectedResource", info.well_known_endpoints.protected_resource}};
  return out;
}

Result<OAuthDiscoveryInfo> parse_oauth_discovery(std::string_view text) {
  auto parsed = read_json_strict(text);
  if (!parsed) return parsed.failure();
  return discovery_from(*parsed);
}

// Handles the first block of the line. Both markers must be on this one line, and the closing one
// is searched for only after the opening one; otherwise nothing happens.
void handle_oauth_marker_line(std::string_view trimmed, const DiscoveryContext& context) {
  std::size_t open = trimmed.find(kOAuthOpenMarker);
  if (open == std::string_view::npos) return;
  std::string_view rest = trimmed.substr(open + kOAuthOpenMarker.size());
  std::size_t close = rest.find(kOAuthCloseMarker);
  if (close == std::string_view::npos) return;
  std::string_view block = rest.substr(0, close);
  std::string redacted;
  log_out("[MCP] Found OAuth discovery JSON: " + terminal_safe(printable_text(block, redacted)));
  auto info = parse_oauth_discovery(block);
  if (!info) {
    log_err("[MCP] Failed to parse OAuth discovery JSON: " + terminal_safe(info.error()));
    // Nothing is stored on a parse failure, so an earlier record of the project stays in place.
    return;
  }
  log_out("[MCP] OAuth discovery parsed successfully for project: " + debug_optional(context.project_path));
  log_out("[MCP]   Port: " + std::to_string(info->port));
  log_out("[MCP]   Resource URI: " + terminal_safe(info->resource_uri));
  log_out("[MCP]   Auth servers: " + terminal_safe(debug_texts(info->authorization_servers)));
  // Without a project path there is no key to store the record under, so it is only logged.
  if (!context.project_path) return;
  store(context, *info);
  announce(context, *info, "[MCP] OAuth discovery event emitted successfully");
}

bool mentions_discovery_server(std::string_view message) {
  return message.find("OAuth discovery server running at") != std::string_view::npos ||
         message.find("discovery server running at http://localhost") != std::string_view::npos;
}

std::optional<std::uint16_t> discovery_port(std::string_view message) {
  // The order decides when a message has several candidates: "localhost:3000 on port 4000" gives
  // 3000. A marker without a usable number falls through to the next one.
  if (auto port = port_after(message, "localhost:")) return port;
  if (auto port = port_after(message, "127.0.0.1:")) return port;
  // Only this last search ignores letter case, by lower-casing the message, so its marker must
  // stay in lower case.
  return port_after(unicode_lower(message), "on port ");
}

void handle_discovery_message(std::string_view message, const DiscoveryContext& context) {
  auto port = discovery_port(message);
  if (!port) return;
  log_out("[MCP] Detected OAuth server from log message on port: " + std::to_string(*port));
  const std::string base = "http://localhost:" + std::to_string(*port);
  OAuthDiscoveryInfo info{"oauth_discovery",
                          *port,
                          base,
                          {base},
                          {"read", "write"},
                          {base + "/.well-known/oauth-authorization-server", base + "/.well-known/oauth-protected-resource"}};
  if (!context.project_path) return;
  store(context, info);
  announce(context, info, "[MCP] OAuth discovery event emitted successfully (from log fallback)");
}

Result<void> emit_oauth_discovery(const shell::AppHandle& app, const std::string& project_path,
                                  const OAuthDiscoveryInfo& info) {
  ordered_json payload;
  payload["projectPath"] = project_path;
  payload["discovery"] = to_json(info);
  return shell::emit_event(app, "oauth-discovery", payload);
}

ordered_json get_oauth_discovery(const SharedDiscoveries& discoveries, const std::string& project_path) {
  // Copies the record out of the map, so the JSON is built after the callback has returned. The
  // return type is spelled out because the two returns have different types.
  auto found = discoveries->with([&](auto& map) -> std::optional<OAuthDiscoveryInfo> {
    auto it = map.find(project_path);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
  return found ? to_json(*found) : ordered_json(nullptr);
}

ordered_json get_all_oauth_discoveries(const SharedDiscoveries& discoveries) {
  auto copy = discoveries->with([](auto& map) { return map; });
  // Starts as an object so that an empty map gives {} and not null.
  ordered_json out = ordered_json::object();
  for (const auto& [path, info] : copy) out[path] = to_json(info);
  return out;
}

}  // namespace md::mcp
