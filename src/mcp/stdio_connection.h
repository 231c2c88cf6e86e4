#pragma once
// Starting an MCP server as a child with piped standard streams and registering it as a stdio
// connection.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mcp/connection_records.h"
#include "mcp/project_env.h"
#include "mcp/stdio_exchange.h"
#include "platform/process.h"
#include "shell/app_handle.h"
#include "shell/locked.h"
#include "util/result.h"

namespace md::mcp {

// The live side of a stdio connection: the exchange over its pipes and the server process,
// which disconnect waits for, ends with its tree when it lingers, and reaps.
struct StdioMcpConnection {
  StdioMcpConnection(platform::Child child, std::shared_ptr<StdioExchange> channel)
      : pid(static_cast<std::uint32_t>(child.pid())), process(std::move(child)), exchange(std::move(channel)) {}

  std::uint32_t pid;
  platform::Child process;
  std::shared_ptr<StdioExchange> exchange;
};

using ConnectionInfoMap = shell::Locked<std::map<std::string, McpConnectionInfo>>;
using StdioConnectionMap = shell::Locked<std::map<std::string, std::shared_ptr<StdioMcpConnection>>>;

// The parts of the managed state that stdio connections use.
struct StdioStores {
  ConnectionInfoMap& info;
  StdioConnectionMap& connections;
  SharedLogList logs;
  SharedDiscoveries discoveries;
  shell::Locked<std::optional<shell::AppHandle>>& app_handle;
};

struct StdioServerCommand {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::optional<EnvMap> env;
};

// Merges the caller's variables with the project's `.env` (the caller's win) and starts the
// server. Answers the new connection id.
Result<std::string> connect_stdio_server(StdioStores& stores, const StdioServerCommand& server);
// Starts the server with the given variables and a PATH that puts Node.js first.
Result<std::string> spawn_stdio_server(StdioStores& stores, const StdioServerCommand& server, const EnvMap& env);

}  // namespace md::mcp
