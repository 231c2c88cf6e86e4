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
void start_stdio_message(StdioConnectionMap& connections, StdioMessage message,
                         std::chrono::milliseconds reply_limit, StdioReplyDone done);


// Removes the connection, closes the server's input and fails its waiting calls. Its process tree
// is ended once the server has exited or after `grace`, whichever comes first; it is reaped and
// the connection's threads are joined either way, on a thread of its own.
void disconnect_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, const std::string& connection_id,
                      std::chrono::milliseconds grace);
// Disconnects every connection without waiting: their grace periods run side by side.
void disconnect_all_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, std::chrono::milliseconds grace);
// Waits until every disconnected server has been ended and its threads joined (at most about one
// grace period after the last disconnect).
void wait_for_stdio_disconnects();

}  // namespace md::mcp
