#pragma once
// The JSON-RPC messages and the request headers of the HTTP transports.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/http_client.h"
#include "util/json.h"

namespace md::mcp {

using HeaderMap = std::map<std::string, std::string>;

inline constexpr const char* kProtocolVersion = "2024-11-05";

// The initialize request, the same compact text for every connect.
std::string initialize_request_text();
inline constexpr int kInitializeRequestId = 1;
std::string initialized_notification_text();

// A method name beginning with "notifications/".
bool is_notification_method(std::string_view method);

// {"id" (when given), "jsonrpc", "method", "params" (an empty object when not given)}.
json build_request(const std::string& method, const std::optional<json>& params, const std::optional<json>& id);

// "Content-Type: application/json", the "Accept" of both reply kinds when asked for, the
// caller's headers, then "Mcp-Session-Id" when there is a session.
HttpHeaders message_headers(bool accept_both, const HeaderMap& extra, const std::optional<std::string>& session_id);

HttpRequest post_request(std::string url, HttpHeaders headers, std::string body);

}  // namespace md::mcp
