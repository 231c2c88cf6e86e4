#pragma once
// Messages over a registered HTTP connection, and its end.
#include <optional>
#include <string>

#include "mcp/connection_records.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

// Posts one JSON-RPC request or notification and returns the JSON text of the server's reply
// message as the page gets it (a notification gets {"id":null,"jsonrpc":"2.0","result":{}} without
// waiting). A reply of exactly jsonrpc, id and result is handed on as its text, its values never
// built; any other message is read within the connection's value budget and written again.
Result<std::string> send_http_message(HttpMcpConnectionState& state, const std::string& connection_id,
                                      const std::string& method, const std::optional<json>& params,
                                      const std::optional<json>& id);

// Forgets the connection, ends its requests under way at once (their calls fail, their transfers
// are closed) and stops its event-stream reader; a streamable session is ended on the server. An
// unknown id is not an error.
void disconnect_http(HttpMcpConnectionState& state, const std::string& connection_id);

}  // namespace md::mcp
