/*
 * Builds the JSON-RPC texts and the header lists that the HTTP transports put into their POST
 * requests. The functions share no state: ids, parameters and the session id come from the caller.
 */
#include "mcp/http_messages.h"

#include "util/text.h"

namespace md::mcp {

std::string initialize_request_text() {
  json request = {
      {"id", kInitializeRequestId},
      {"jsonrpc", "2.0"},
      {"method", "initialize"},
      {"params",
       {{"capabilities", {{"prompts", json::object()}, {"resources", json::object()}, {"tools", json::object()}}},
        {"clientInfo", {{"name", "Marrowdesk"}, {"version", "1.0.0"}}},
        {"protocolVersion", kProtocolVersion}}},
  };
  return to_json_text(request);
}

// Carries no id, which in JSON-RPC marks a message that gets no reply.
std::string initialized_notification_text() {
  return to_json_text(json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}, {"params", json::object()}});
}

// The slash counts: "notifications/initialized" matches, "notifications" alone does not.
bool is_notification_method(std::string_view method) { return starts_with(method, "notifications/"); }

json build_request(const std::string& method, const std::optional<json>& params, const std::optional<json>& id) {
  json request = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params ? *params : json::object()}};
  if (id) request["id"] = *id;
  return request;
}

// Entries are appended and not merged, so an extra header named like one set here stands beside
// it.
HttpHeaders message_headers(bool accept_both, const HeaderMap& extra, const std::optional<std::string>& session_id) {
  HttpHeaders headers{{"Content-Type", "application/json"}};
  if (accept_both) headers.push_back({"Accept", "application/json, text/event-stream"});
  for (const auto& [name, value] : extra) headers.push_back({name, value});
  if (session_id) headers.push_back({"Mcp-Session-Id", *session_id});
  return headers;
}

HttpRequest post_request(std::string url, HttpHeaders headers, std::string body) {
  return HttpRequest{"POST", std::move(url), std::move(headers), std::move(body)};
}

}  // namespace md::mcp
