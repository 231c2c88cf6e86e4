#pragma once
// OAuth discovery announced in a server's error stream: a marker block with the record, or a
// structured log message that names a local discovery server's port. Records are kept per
// project path and announced with the event "oauth-discovery".
#include <optional>
#include <string>
#include <string_view>

#include "mcp/connection_records.h"
#include "shell/app_handle.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

inline constexpr std::string_view kOAuthOpenMarker = "[QUELLWORK_OAUTH]";
inline constexpr std::string_view kOAuthCloseMarker = "[/QUELLWORK_OAUTH]";

ordered_json to_json(const OAuthDiscoveryInfo& info);
// Strict reading: all six fields (and both endpoints) required, field keys once, other keys
// ignored, or the positional form; only white space after the value.
Result<OAuthDiscoveryInfo> parse_oauth_discovery(std::string_view text);

// What a reader hands over with an announcement.
struct DiscoveryContext {
  const std::optional<std::string>& project_path;
  const SharedDiscoveries& discoveries;
  const std::optional<shell::AppHandle>& app;
};

// A trimmed line that contains the opening marker.
void handle_oauth_marker_line(std::string_view trimmed, const DiscoveryContext& context);
// Whether a structured message announces a discovery server.
bool mentions_discovery_server(std::string_view message);
// The port of such a message: after "localhost:", "127.0.0.1:", or "on port " in lower case.
std::optional<std::uint16_t> discovery_port(std::string_view message);
// Composes the record for a local discovery server named by a structured message.
void handle_discovery_message(std::string_view message, const DiscoveryContext& context);

Result<void> emit_oauth_discovery(const shell::AppHandle& app, const std::string& project_path,
                                  const OAuthDiscoveryInfo& info);

// The record stored under exactly `project_path`, or null.
ordered_json get_oauth_discovery(const SharedDiscoveries& discoveries, const std::string& project_path);
ordered_json get_all_oauth_discoveries(const SharedDiscoveries& discoveries);

}  // namespace md::mcp
