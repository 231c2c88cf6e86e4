#pragma once
// The commands over a registered stdio connection: sending a message and disconnecting.
#include <chrono>
#include <optional>
#include <string>

#include "mcp/stdio_connection.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

// What a notification call answers at once: the server sends no reply to a notification.
inline constexpr const char* kNotificationAnswer = R"({"jsonrpc":"2.0","id":null,"result":{}})";

struct StdioMessage {
  std::string connection_id;
  std::string method;
  std::optional<json> params;
  std::optional<json> id;
};

// Sends one message; a request waits at most `reply_limit` for its own reply. Answers the
// reply's JSON text as the interface gets it.
Result<std::string> send_stdio_message(StdioConnectionMap& connections, const StdioMessage& message,
                                       std::chrono::milliseconds reply_limit);

// Removes the connection, closes the server's input and fails its waiting calls. A server that
// has not exited after `grace` is ended with its process tree; it is reaped either way.
void disconnect_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, const std::string& connection_id,
                      std::chrono::milliseconds grace);

}  // namespace md::mcp
