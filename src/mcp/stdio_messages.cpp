/*
 * Carries a message from a command to the exchange of its registered connection, and takes
 * connections out of service. Both paths find the connection inside the map's `with` but keep
 * working on their own shared_ptr afterwards, so a disconnect on another thread cannot destroy a
 * connection still in use. A disconnect unregisters first, then closes the exchange, and leaves
 * the ending to background threads that wait_for_stdio_disconnects joins.
 */
#include "mcp/stdio_messages.h"

#include <vector>

#include "mcp/http_messages.h"
#include "mcp/log_lines.h"
#include "platform/random.h"
#include "util/owned_threads.h"
#include "util/text.h"

namespace md::mcp {
namespace {

std::shared_ptr<StdioMcpConnection> find_connection(StdioConnectionMap& connections, const std::string& id) {
  return connections.with([&](auto& map) -> std::shared_ptr<StdioMcpConnection> {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  });
}

// The threads that end disconnected servers.
OwnedThreads& closing_connections() {
  static OwnedThreads* threads = new OwnedThreads();  // joined by wait_for_stdio_disconnects, never destroyed
  return *threads;
}

}  // namespace

void start_stdio_message(StdioConnectionMap& connections, StdioMessage message,
                         std::chrono::milliseconds reply_limit, StdioReplyDone done) {
  const bool notification = is_notification_method(message.method);
  JsonRpcRequest request;
  request.method = std::move(message.method);
  request.params = std::move(message.params);
  // A request without an id gets a random UUID, by which its reply is matched; a notification goes
  // out without an id even when the caller passed one.
  if (!notification) request.id = message.id ? *message.id : json(platform::uuid_v4());

  auto connection = find_connection(connections, message.connection_id);
  if (!connection) return done(fail("Connection not found: " + quoted_excerpt(message.connection_id)));

  std::string line = write_jsonrpc_request(request);  // the one text of the request
  log_tx_line(line, request.method, request.params ? &*request.params : nullptr);  // out when the call settles
  // Every log line of the call is out before its caller hears of it.
  StdioReplyDone answer = [done = std::move(done)](Result<std::string> outcome) {
    flush_log_out();
    done(std::move(outcome));
  };
  // No reply will come, so a successful write is itself the answer, and `reply_limit` plays no
  // part on this path.
  if (notification) {
    connection->exchange->send_async(std::move(line), [answer = std::move(answer)](Result<void> sent) {
      if (!sent) return answer(sent.failure());
      answer(std::string(kNotificationAnswer));
    });
    return;
  }
  connection->exchange->request_async(*request.id, request.method, std::move(line), reply_limit, std::move(answer));
}

void disconnect_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, const std::string& connection_id,
                      std::chrono::milliseconds grace) {
  info.with([&](auto& map) { map.erase(connection_id); });
  auto connection = connections.with([&](auto& map) -> std::shared_ptr<StdioMcpConnection> {
    auto it = map.find(connection_id);
    if (it == map.end()) return nullptr;
    // Moving the pointer out before the erase hands the map's reference to this call. A second
    // disconnect of the same id then finds nothing and returns without closing again.
    auto found = std::move(it->second);
    map.erase(it);
    return found;
  });
  if (!connection) return;
  log_out("[MCP] Closed STDIO connection: " + connection_id + " (PID: " + std::to_string(connection->pid) + ")");
  connection->note_server_tree();
  connection->exchange->close("Connection closed: " + connection_id);
  // The grace period runs on a thread of its own so that the command does not wait for it.
  closing_connections().start([connection, grace] { connection->end(grace); });
}

void disconnect_all_stdio(ConnectionInfoMap& info, StdioConnectionMap& connections, std::chrono::milliseconds grace) {
  // The ids are copied first because disconnect_stdio enters the same map and erases from it,
  // which would invalidate a running iteration. An id disconnected by another thread in between is
  // just not found.
  auto ids = connections.with([](auto& map) {
    std::vector<std::string> out;
    for (const auto& [id, connection] : map) out.push_back(id);
    return out;
  });
  for (const std::string& id : ids) disconnect_stdio(info, connections, id, grace);
}

void wait_for_stdio_disconnects() { closing_connections().join_all(); }

}  // namespace md::mcp
