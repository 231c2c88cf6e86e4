#pragma once
// The shell's small commands: opening folders, terminals and links, and fixed answers.
#include <map>
#include <string>
#include <vector>

#include "mcp/connection_records.h"
#include "shell/locked.h"
#include "util/json.h"
#include "util/result.h"

namespace md {

Result<void> open_in_finder(const std::string& path);
Result<void> open_in_terminal(const std::string& path);
// Only http:, https:, mailto: and tel: URLs are handed to the system.
Result<void> open_external_url(const std::string& url);
bool is_openable_url_scheme(const std::string& url);

Result<std::string> get_home_dir();
std::string get_oauth_redirect_uri();

ordered_json mcp_list_connections(shell::Locked<std::map<std::string, mcp::McpConnectionInfo>>& connections);

}  // namespace md
