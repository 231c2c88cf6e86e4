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

std::string notification_answer() { return R"({"id":null,"jsonrpc":"2.0","result":{}})"; }

// What a call of a connection that is being disconnected fails with.
std::string disconnected_text(const std::string& method) {
  return fmt::format("HTTP connection disconnected while waiting for the reply to '{}'", quoted_excerpt(method));
}

std::string body_text_or_empty(HttpResponse& response, const std::string& content_type,
                               const HttpResponse::HoldCheck& may_hold) {
  auto body = response.read_all(may_hold);
  return body ? decode_body_text(*body, content_type) : std::string();
}

Result<std::string> reply_from_queue(HttpMcpConnection& connection, const std::string& method,
                                     const std::optional<json>& id, const AnswerPoster& answer,
                                     Clock::time_point deadline) {
  auto reply = await_sse_reply(*connection.sse_messages, id, deadline, answer, &connection.value_budget);
  switch (reply.status) {
    case ReplyWait::reply:
      return std::move(reply.text);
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

// What a send's event stream came to when it brought no reply.
std::string no_stream_reply_text(const EventStreamReply& read, const std::string& method, Millis window) {
  // Nothing failed to parse when no event was unreadable: the limit says why.
  if (!read.unreadable && read.end == EventStreamReply::End::timed_out) {
    return fmt::format("The event stream for '{}' sent {} within {} ms", quoted_excerpt(method),
                       read.complete_message ? "no reply" : "no complete message", window.count());
  }
  return fmt::format("Failed to parse SSE response for '{}'", quoted_excerpt(method));
}

// The reply in a JSON body, as the page gets it: the answer to this POST whatever id it names,
// unless that id is written -0, which no call has; in a batch each reply goes to its own send.
Result<std::string> reply_in_json_body(const ReadMessage& read, HttpMcpConnection& connection, const std::string& method,
                                       const std::optional<json>& id, const AnswerPoster& answer) {
  const bool batch = read.value.is_array();
  if (!batch && !(carries_reply(read.value) && writes_negative_zero_id(read.text))) {
    return read.rewritten ? to_json_text(read.value) : message_text_for_page(read.text);
  }
  auto own = own_reply_among(read, id ? std::optional(to_json_text(*id)) : std::nullopt, answer,
                             [&connection](const std::string& id_key, std::string reply) {
                               connection.waiting_sends.hand_over(id_key, std::move(reply));
                             });
  if (!own) return fail("Invalid JSON: " + own.error());
  if (*own) return std::move(**own);
  return fail(fmt::format("The answer to '{}' holds no reply to it", quoted_excerpt(method)));
}

// The reply in the answer to the POST, as the page gets it. What it holds while it is read counts
// against the connection's budgets through `held` and its value budget (a plain reply builds no
// values); on an event stream, a reply to another id is handed to that id's send.
Result<std::string> reply_from_body(HttpResponse& response, HttpMcpConnection& connection, const std::string& method,
                                    const std::optional<json>& id, const std::string& content_type,
                                    const AnswerPoster& answer, const shell::Settings& settings,
                                    ReplyBudget::Hold& held) {
  if (contains(content_type, "text/event-stream")) {
    EventStreamRead read{settings.http_send_sse_window, answer, &held, &connection.value_budget, id, nullptr};
    read.pass_on = [&connection](const std::string& id_key, std::string reply) {
      connection.waiting_sends.hand_over(id_key, std::move(reply));
    };
    auto reply = read_event_stream_reply(response, read);
    if (!reply) return reply.failure();
    if (reply->reply) return std::move(*reply->reply);
    return fail(no_stream_reply_text(*reply, method, settings.http_send_sse_window));
  }
  auto body = response.read_all([&held](std::size_t bytes) { return held.set(bytes); });
  if (!body) return body.failure();  // the cause, not an empty body
  std::string text = decode_body_text(std::move(*body), content_type);
  // The answer to this POST, whatever id it names, as before.
  if (auto plain = plain_result_reply(text)) return std::move(plain->text);
  if (!text.empty()) {
    bool cut = false;
    auto reply = parse_json_text(text, &connection.value_budget, &cut);
    if (reply) return reply_in_json_body({std::move(*reply), text, cut}, connection, method, id, answer);
    if (reply.error() == reply_values_text(connection.value_budget.limit())) return reply.failure();
    if (contains(content_type, "application/json")) return fail("Invalid JSON: " + reply.error());
  }
  return fail(fmt::format("Empty or unparseable response for '{}' (status={}, ct={})", quoted_excerpt(method),
                          response.status(),
                          content_type));
}

// Keeps a send in the connection's table of waiting sends while it lives.
class WaitingSend {
 public:
  WaitingSend(WaitingSends& table, const std::optional<json>& id, const CancelSignal& stop) : table_(table) {
    if (!id) return;
    key_ = to_json_text(*id);
    send_ = table_.add(key_, stop);
  }
  ~WaitingSend() {
    if (send_) table_.remove(key_, send_);
  }
  WaitingSend(const WaitingSend&) = delete;
  WaitingSend& operator=(const WaitingSend&) = delete;
  // The reply another send's stream brought for this one.
  std::optional<std::string> handed_over() { return table_.take(send_); }

 private:
  WaitingSends& table_;
  std::string key_;
  std::shared_ptr<WaitingSends::Send> send_;
};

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

Result<std::string> send_http_message(HttpMcpConnectionState& state, const std::string& connection_id,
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
  // This send's own transfer: ended by the disconnect, or once its reply came on another stream.
  CancelSignal stop;
  CancelSignal::Hook relay = cancel.on_cancel([stop] { stop.cancel(); });
  const bool streamable = connection->transport == HttpMcpTransport::streamable;
  WaitingSend waiting(connection->waiting_sends, streamable && !notification ? id : std::nullopt, stop);
  // An event-stream reply is waited for from the send on.
  const Clock::time_point stream_reply_deadline = Clock::now() + settings.sse_reply_timeout;
  auto sent = client->send(post_request(endpoint, message_headers(true, connection->headers, session_id), body), stop);
  if (!sent) {
    if (auto handed = waiting.handed_over()) return std::move(*handed);
    return fail(cancel.cancelled() ? disconnected_text(method) : "HTTP send failed: " + sent.error());
  }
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
  auto reply = reply_from_body(*response, *connection, method, id, content_type, answer, settings, held);
  if (!reply) {
    if (auto handed = waiting.handed_over()) return std::move(*handed);
    if (cancel.cancelled()) return fail(disconnected_text(method));
  }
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
