#pragma once
// The shell's own server commands: one MCP server and one widget server for the application.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/shell_servers/shell_server_process.h"
#include "shell/locked.h"
#include "util/result.h"

namespace md {

using ShellServerSlot = shell::Locked<std::optional<ShellServerProcess>>;

Result<std::string> start_mcp_server(ShellServerSlot& mcp_process, const std::string& project_path);
Result<std::string> start_widget_server(ShellServerSlot& widget_process, const std::string& project_path,
                                        std::uint16_t port);
std::string stop_servers(ShellServerSlot& mcp_process, ShellServerSlot& widget_process);

}  // namespace md
