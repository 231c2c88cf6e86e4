#pragma once
// The commands over a registered stdio connection: sending a message and disconnecting.
#include <chrono>
#include <functional>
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

using StdioReplyDone = std::function<void(Result<std::string>)>;

// Sends one message without blocking; a request waits at most `reply_limit` for its own reply.
// `done` gets the reply's JSON text as the interface gets it, or the failure, once, on whichever
// thread settles it.
void start_stdio_message(StdioConnectionMap& connections, const StdioMessage& message,
                         std::chrono::milliseconds reply_limit, StdioReplyDone done);


// Removes the connection, closes the server's input and fails its waiting calls. A server that
// has not exited after `grace` is ended with its process tree; it is reaped either way.
void disconnect_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, const std::string& connection_id,
                      std::chrono::milliseconds grace);

}  // namespace md::mcp
