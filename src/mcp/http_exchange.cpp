#include "mcp/http_exchange.h"

#include <fmt/format.h>

#include "mcp/http_auth_challenge.h"
#include "mcp/http_body_text.h"
#include "mcp/http_client.h"
#include "mcp/http_connection.h"
#include "util/log_lines.h"
#include "mcp/http_replies.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md::mcp {
namespace {

json notification_answer() { return json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", json::object()}}; }

// What a call of a connection that is being disconnected fails with.
std::string disconnected_text(const std::string& method) {
  return fmt::format("HTTP connection disconnected while waiting for the reply to '{}'", quoted_excerpt(method));
}

std::string body_text_or_empty(HttpResponse& response, const std::string& content_type,
                               const HttpResponse::HoldCheck& may_hold) {
  auto body = response.read_all(may_hold);
  return body ? decode_body_text(*body, content_type) : std::string();
}

Result<json> reply_from_queue(HttpMcpConnection& connection, const std::string& method, const std::optional<json>& id,
                              const AnswerPoster& answer, Clock::time_point deadline) {
  auto reply = await_sse_reply(*connection.sse_messages, id, deadline, answer);
  switch (reply.status) {
    case ReplyWait::reply:
      return std::move(reply.message);
    case ReplyWait::timed_out:
      return fail(fmt::format("Timeout waiting for response to '{}'", quoted_excerpt(method)));
    case ReplyWait::closed:
      // A disconnect closes the channel under its waiting calls: they say so, whichever came first.
      return fail(connection.cancel.cancelled() ? disconnected_text(method) : "SSE channel closed");
    case ReplyWait::invalid:
      break;
  }
  return fail("Invalid response JSON: " + reply.error);
}

// The reply in the answer to the POST. What it holds while it is read counts against the
// connection's budget through `held`.
Result<json> reply_from_body(HttpResponse& response, const std::string& method, const std::string& content_type,
                             const AnswerPoster& answer, const shell::Settings& settings, ReplyBudget::Hold& held) {
  if (contains(content_type, "text/event-stream")) {
    auto reply = read_event_stream_reply(response, settings.http_send_sse_window, answer, &held);
    if (!reply) return reply.failure();
    if (*reply) return std::move(**reply);
    return fail(fmt::format("Failed to parse SSE response for '{}'", quoted_excerpt(method)));
  }
  auto body = response.read_all([&held](std::size_t bytes) { return held.set(bytes); });
  if (!body) return body.failure();  // the cause, not an empty body
  std::string text = decode_body_text(*body, content_type);
  if (!text.empty()) {
    auto reply = parse_json_text(text);
    if (reply) return std::move(*reply);
    if (contains(content_type, "application/json")) return fail("Invalid JSON: " + reply.error());
  }
  return fail(fmt::format("Empty or unparseable response for '{}' (status={}, ct={})", quoted_excerpt(method),
                          response.status(),
                          content_type));
}

void end_session(HttpMcpConnection& connection, const std::string& session_id) {
  HttpClientOptions options;
  options.total_timeout = shell::settings().http_session_end_timeout;
  auto client = HttpClient::build(options);
  if (!client) return;
  HttpRequest request{"DELETE", connection.endpoint.with([](const std::string& e) { return e; }), {}, std::nullopt};
  for (const auto& [name, value] : connection.headers) request.headers.push_back({name, value});
  request.headers.push_back({"Mcp-Session-Id", session_id});
  (void)send_for_status(*client, request);
}

}  // namespace

Result<json> send_http_message(HttpMcpConnectionState& state, const std::string& connection_id,
                               const std::string& method, const std::optional<json>& params,
                               const std::optional<json>& id) {
  auto connection = find_http_connection(state, connection_id);
  if (!connection) return fail("HTTP connection not found: " + quoted_excerpt(connection_id));
  bool notification = is_notification_method(method);
  std::string body = to_json_text(build_request(method, params, id));
  std::string endpoint = connection->endpoint.with([](const std::string& e) { return e; });
  auto session_id = connection->session_id.with([](const std::optional<std::string>& s) { return s; });
  const shell::Settings settings = shell::settings();

  HttpClientOptions options;
  options.total_timeout = settings.http_request_timeout;
  auto client = HttpClient::build(options);
  if (!client) return client.failure();
  const CancelSignal& cancel = connection->cancel;
  // An event-stream reply is waited for from the send on.
  const Clock::time_point stream_reply_deadline = Clock::now() + settings.sse_reply_timeout;
  auto sent = client->send(post_request(endpoint, message_headers(true, connection->headers, session_id), body), cancel);
  if (!sent) return fail(cancel.cancelled() ? disconnected_text(method) : "HTTP send failed: " + sent.error());
  std::optional<HttpResponse> response(std::move(*sent));

  int status = response->status();
  std::string content_type = visible_header_value(response->header("content-type")).value_or("");
  if (auto new_session = visible_header_value(response->header("mcp-session-id"))) {
    session_id = new_session;
    connection->session_id.with([&](std::optional<std::string>& s) { s = new_session; });
  }
  if (notification) return notification_answer();
  ReplyBudget::Hold held(connection->reply_budget);
  // A refusal of the credentials ends with what its challenge named, as a refused connect does.
  if (status >= 400) {
    std::string text = body_text_or_empty(*response, content_type, [&held](std::size_t bytes) { return held.set(bytes); });
    if (cancel.cancelled()) return fail(disconnected_text(method));
    return fail(fmt::format("HTTP {}: {}{}", status, text,
                            refusal_challenge_text(status, response->header("www-authenticate").value_or(""))));
  }

  AnswerPoster answer = answer_poster(endpoint, connection->headers, session_id, cancel);
  if (connection->transport == HttpMcpTransport::sse) {
    response.reset();  // the answer to the POST carries nothing; the reply comes on the stream
    return reply_from_queue(*connection, method, id, answer, stream_reply_deadline);
  }
  auto reply = reply_from_body(*response, method, content_type, answer, settings, held);
  if (!reply && cancel.cancelled()) return fail(disconnected_text(method));
  return reply;
}

void disconnect_http(HttpMcpConnectionState& state, const std::string& connection_id) {
  auto connection = remove_http_connection(state, connection_id);
  if (!connection) return;
  connection->cancel.cancel();  // its sends end now, their transfers closed
  if (connection->sse_task) connection->sse_task->cancel();
  auto session_id = connection->session_id.with([](const std::optional<std::string>& s) { return s; });
  if (connection->transport == HttpMcpTransport::streamable && session_id) end_session(*connection, *session_id);
  log_out(fmt::format("[MCP HTTP] Disconnected: {}", connection_id));
}

}  // namespace md::mcp
