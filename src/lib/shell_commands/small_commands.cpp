/*
 * Opens folders, terminals and URLs through the platform layer and answers a few small queries.
 * Each opening function turns a platform failure into a message with its own prefix, and a URL
 * must pass is_openable_url_scheme before it is handed over. The connection list is the one
 * command here that reads shared state under a lock.
 */
#include "lib/shell_commands/small_commands.h"

#include <cstdio>

#include "platform/desktop_open.h"
#include "platform/folders.h"
#include "util/log_lines.h"
#include "util/text.h"

namespace md {

Result<void> open_in_finder(const std::string& path) {
  auto started = platform::open_folder_in_file_manager(path);
  if (!started) return fail("Failed to open Explorer: " + started.error());
  return {};
}

Result<void> open_in_terminal(const std::string& path) {
  auto started = platform::open_terminal_in(path);
  if (!started) return fail("Failed to open Command Prompt: " + started.error());
  return {};
}

bool is_openable_url_scheme(const std::string& url) {
  // The scheme ends at the first ':'; it is compared without regard to ASCII case.
  auto colon = url.find(':');
  // Without a colon, or with one in first place, there is no scheme to judge.
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = ascii_lower(url.substr(0, colon));
  for (char c : scheme) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

Result<void> open_external_url(const std::string& url) {
  // Logged before the check, so refused URLs appear as well.
  log_out("🌐 Opening external URL: " + url_without_query(url));
  if (!is_openable_url_scheme(url)) {
    return fail("Failed to open URL: only http, https, mailto and tel URLs can be opened");
  }
  auto started = platform::open_url_with_system_handler(url);
  if (!started) return fail("Failed to open URL: " + started.error());
  return {};
}

Result<std::string> get_home_dir() {
  auto home = platform::home_dir();
  if (!home) return fail("Could not find home directory");
  return platform::path_text(*home);
}

std::string get_oauth_redirect_uri() { return "marrowdesk://oauth/callback"; }

ordered_json mcp_list_connections(shell::Locked<std::map<std::string, mcp::McpConnectionInfo>>& connections) {
  // The records are copied under the lock and converted after it is released, so other users of
  // the map do not wait for the JSON work.
  std::vector<mcp::McpConnectionInfo> copies = connections.with([](auto& map) {
    std::vector<mcp::McpConnectionInfo> out;
    for (const auto& [id, info] : map) out.push_back(info);
    return out;
  });
  // Starting from an array makes an empty map give [] and not null.
  ordered_json out = ordered_json::array();
  for (const auto& info : copies) out.push_back(mcp::to_json(info));
  return out;
}

}  // namespace md
