#pragma once
// The records of the MCP client that the managed state holds.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/locked.h"
#include "util/json.h"

namespace md::mcp {

enum class McpTransport { stdio, http, sse };
std::string transport_text(McpTransport transport);

// The listing record of a stdio connection.
struct McpConnectionInfo {
  std::string id;
  std::string name;
  McpTransport transport = McpTransport::stdio;
  bool connected = false;
  std::optional<std::string> project_path;
};
ordered_json to_json(const McpConnectionInfo& info);

// The live pipes and process of a stdio connection.
struct StdioMcpConnection;

// One line of a server's error stream.
struct McpLogEntry {
  std::string timestamp;
  std::string level;
  std::string message;
  std::optional<std::string> project_path;
  // The stdio connection whose server wrote the line, and that server's name.
  std::optional<std::string> connection_id;
  std::optional<std::string> server_name;
};

// The server log: the newest entries (at most 1000), and how many were ever appended since the
// last clear. Entry positions count from that running total, so they never shift.
struct McpLogList {
  std::deque<McpLogEntry> entries;
  std::uint64_t appended = 0;
};

struct WellKnownEndpoints {
  std::string authorization_server;
  std::string protected_resource;
};

struct OAuthDiscoveryInfo {
  std::string type;
  std::uint16_t port = 0;
  std::string resource_uri;
  std::vector<std::string> authorization_servers;
  std::vector<std::string> scopes_supported;
  WellKnownEndpoints well_known_endpoints;
};

using SharedLogList = std::shared_ptr<shell::Locked<McpLogList>>;
using SharedDiscoveries = std::shared_ptr<shell::Locked<std::map<std::string, OAuthDiscoveryInfo>>>;

// An HTTP connection (the streamable or event-stream transport).
struct HttpMcpConnection;

struct HttpMcpConnectionState {
  shell::Locked<std::map<std::string, std::shared_ptr<HttpMcpConnection>>> connections;
};

}  // namespace md::mcp
