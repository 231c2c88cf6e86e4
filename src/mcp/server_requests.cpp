/*
 * Recognises requests from a server and builds their replies, repeating the id as it came, whether
 * number or string.
 */
#include "mcp/server_requests.h"

namespace md::mcp {

bool is_server_request(const json& message) {
  // Each key is checked before it is indexed, since indexing a const object by a missing key is
  // undefined.
  return message.is_object() && message.contains("method") && message["method"].is_string() &&
         message.contains("id") && !message["id"].is_null();
}

std::optional<json> answer_server_request(const json& message) {
  if (!is_server_request(message)) return std::nullopt;
  json reply = {{"jsonrpc", "2.0"}, {"id", message["id"]}};
  if (message["method"] == "ping") {
    reply["result"] = json::object();
  } else {
    reply["error"] = {{"code", -32601}, {"message", "Method not found"}};
  }
  return reply;
}

}  // namespace md::mcp
