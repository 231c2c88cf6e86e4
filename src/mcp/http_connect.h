#pragma once
// Connecting to an MCP server by URL: streamable HTTP first, the event-stream transport second.
#include <string>

#include "mcp/connection_records.h"
#include "mcp/http_messages.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

// Performs the initialize handshake and registers the connection. Result: {"connectionId",
// "transport" ("streamable", "streamable-sse" or "sse"), "result" (the server's reply)}.
Result<json> connect_http_server(const std::string& url, const HeaderMap& headers, HttpMcpConnectionState& state);

}  // namespace md::mcp
