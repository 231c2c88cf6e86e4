#pragma once
// Starting an MCP server as a child with piped standard streams and registering it as a stdio
// connection.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mcp/connection_records.h"
#include "mcp/project_env.h"
#include "mcp/server_log_reader.h"
#include "mcp/stdio_exchange.h"
#include "platform/process.h"
#include "shell/app_handle.h"
#include "shell/locked.h"
#include "util/result.h"

namespace md::mcp {

// The live side of a stdio connection: the exchange over its pipes, the reader of its error
// stream, and the server process with a thread that notes its exit. It owns these threads: `end`
// stops and joins every one of them.
class StdioMcpConnection {
 public:
  // With an application handle, a server that exits by itself (not ended by `end`) is announced
  // to the page as kServerEndedEvent.
  StdioMcpConnection(platform::Child child, std::shared_ptr<StdioExchange> exchange,
                     std::unique_ptr<ServerLogReaderThread> error_reader, std::shared_ptr<ServerErrorTail> error_tail,
                     std::string connection_id = {}, std::optional<shell::AppHandle> app = std::nullopt);
  ~StdioMcpConnection();  // ends the connection at once when `end` was not called
  StdioMcpConnection(const StdioMcpConnection&) = delete;
  StdioMcpConnection& operator=(const StdioMcpConnection&) = delete;

  // Notes what runs below the server now, so that `end` reaches it also when the server exits
  // first (as it does when its input ends). Call before the exchange is closed.
  void note_server_tree();
  // Waits up to `grace` for the server to exit, then ends its whole tree (whatever it started
  // lives on no longer than it, also what left its process group), reaps it and joins the
  // threads. Call after the exchange was closed. Blocks; call it once.
  void end(std::chrono::milliseconds grace);

  const std::uint32_t pid;
  const std::shared_ptr<StdioExchange> exchange;

 private:
  platform::Child process_;
  std::unique_ptr<ServerLogReaderThread> error_reader_;
  std::shared_ptr<ServerErrorTail> error_tail_;
  std::thread exit_watch_;
  bool ended_ = false;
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

// The failure of every request once the server has exited: "MCP server process ended with exit
// code 1" (or the signal), then its last error-stream lines.
inline constexpr const char* kServerEndedText = "MCP server process ended with ";
std::string server_ended_text(const Result<platform::ExitStatus>& status, const std::vector<std::string>& last_lines);
// The event of a server that exited by itself: {"connectionId", "message"}, the message being the
// text its calls now fail with.
inline constexpr const char* kServerEndedEvent = "mcp-server-ended";

// Merges the caller's variables with the project's `.env` (the caller's win) and starts the
// server. Answers the new connection id.
Result<std::string> connect_stdio_server(StdioStores& stores, const StdioServerCommand& server);
// Starts the server with the given variables and a PATH that puts Node.js first.
Result<std::string> spawn_stdio_server(StdioStores& stores, const StdioServerCommand& server, const EnvMap& env);

}  // namespace md::mcp
