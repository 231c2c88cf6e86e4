/*
 * Keeps the registry that maps ids to connections, each access under the lock of the state's
 * connections. Entries are shared pointers, so a caller that found a connection can go on using it
 * after another removes it.
 */
#include "mcp/http_connection.h"

#include "platform/random.h"

namespace md::mcp {

std::string new_http_connection_id() { return "http_" + platform::uuid_v4(); }

void register_http_connection(HttpMcpConnectionState& state, const std::string& id,
                              std::shared_ptr<HttpMcpConnection> connection) {
  std::shared_ptr<HttpMcpConnection> replaced;  // released after the lock
  {
    auto connections = state.connections.lock();
    auto& slot = (*connections)[id];
    // Swapping the old entry out lets a last reference to it run the connection's destructor
    // without the registry locked.
    replaced = std::exchange(slot, std::move(connection));
  }
}

std::shared_ptr<HttpMcpConnection> find_http_connection(HttpMcpConnectionState& state, const std::string& id) {
  auto connections = state.connections.lock();
  auto it = connections->find(id);
  return it == connections->end() ? nullptr : it->second;
}

std::shared_ptr<HttpMcpConnection> remove_http_connection(HttpMcpConnectionState& state, const std::string& id) {
  auto connections = state.connections.lock();
  auto it = connections->find(id);
  if (it == connections->end()) return nullptr;
  auto connection = std::move(it->second);
  connections->erase(it);
  return connection;
}

}  // namespace md::mcp
