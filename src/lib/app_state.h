#pragma once
// The backend's two managed states. Every field has its own lock; a code path holds at most one
// at a time and emits events only after releasing it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "file_watcher/file_watcher_manager.h"
#include "lib/shell_servers/shell_server_process.h"
#include "mcp/connection_records.h"
#include "shell/app_handle.h"
#include "shell/locked.h"
#include "widgets/widget_server.h"

namespace md {

struct AppState {
  shell::Locked<std::optional<ShellServerProcess>> mcp_process;
  shell::Locked<std::optional<ShellServerProcess>> widget_process;
  shell::Locked<std::map<std::string, mcp::McpConnectionInfo>> mcp_connection_info;
  shell::Locked<std::map<std::string, std::shared_ptr<mcp::StdioMcpConnection>>> mcp_connections;
  mcp::SharedLogList mcp_logs = std::make_shared<shell::Locked<mcp::McpLogList>>();
  shell::Locked<std::optional<shell::AppHandle>> mcp_app_handle;
  mcp::SharedDiscoveries oauth_discoveries =
      std::make_shared<shell::Locked<std::map<std::string, mcp::OAuthDiscoveryInfo>>>();
  shell::Locked<widgets::WidgetServerMap> widget_servers;
  file_watcher::FileWatcherManager file_watcher;
  shell::Locked<std::uint16_t> studio_port{3000};
};

using HttpMcpConnectionState = mcp::HttpMcpConnectionState;

}  // namespace md
