/*
 * Opens a connection to an MCP server, trying two transports in turn. The initialize request is
 * first posted to the URL itself, and a JSON or event-stream reply settles on the streamable
 * transport. Otherwise an event stream is opened, which names the endpoint to post to and carries
 * the replies. Either way the steps are initialize, its reply, the initialized notification and
 * then registration under a new id, so a connection is registered only once the handshake has
 * brought a reply.
 */
#include "mcp/http_connect.h"

#include <fmt/format.h>

#include "mcp/http_auth_challenge.h"
#include "mcp/http_body_text.h"
#include "mcp/http_client.h"
#include "mcp/http_connection.h"
#include "mcp/http_endpoint.h"
#include "util/log_lines.h"
#include "mcp/http_replies.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md::mcp {
namespace {

struct Connected {
  std::string transport_text;
  json result;
  std::optional<std::string> session_id;
};

// The streamable attempt: connected, or why not (then the event stream is tried), or a failure
// that ends the connect.
struct Streamable {
  std::optional<Connected> connected;
  std::string cause;  // when not connected
};

// A failed send, a status other than 200, another content type or an event stream without a usable
// reply gives a cause, and the caller goes on to the event stream. A JSON reply that cannot be
// read or parsed is a failure instead, which ends the connect without a second attempt.
Result<Streamable> try_streamable(HttpClient& client, const std::string& url, const HeaderMap& headers,
                                  const shell::Settings& settings) {
  auto response = client.send(post_request(url, message_headers(true, headers, std::nullopt), initialize_request_text()));
  if (!response) {
    log_out(fmt::format("[MCP HTTP] Streamable POST failed: {}, trying SSE transport", terminal_safe(response.error())));
    return Streamable{std::nullopt, "Streamable POST failed: " + response.error()};
  }
  int status = response->status();
  // A value with bytes outside visible ASCII counts as empty, so it matches neither type below and
  // does not reach the log line.
  std::string content_type = visible_header_value(response->header("content-type")).value_or("");
  auto session_id = visible_header_value(response->header("mcp-session-id"));
  if (status == 200 && contains(content_type, "application/json")) {
    auto body = response->read_all();
    if (!body) return body.failure();
    ReplyBudget values(settings.reply_value_bytes);
    auto reply = parse_json_text(decode_body_text(std::move(*body), content_type), &values);
    if (!reply) return fail("Invalid JSON: " + reply.error());
    return Streamable{Connected{"streamable", std::move(*reply), session_id}, {}};
  }
  if (status == 200 && contains(content_type, "text/event-stream")) {
    ReplyBudget values(settings.reply_value_bytes);
    EventStreamRead read{settings.http_init_sse_window, answer_poster(url, headers, session_id), nullptr, &values,
                         std::nullopt, nullptr};
    // Bounded by a window because the server may keep the stream open. No reply, or one that does
    // not parse, falls through to the cause below.
    auto reply = read_event_stream_reply(*response, read);
    if (reply && reply->reply) {
      auto message = parse_json_text(*reply->reply, &values);
      if (message) return Streamable{Connected{"streamable-sse", std::move(*message), session_id}, {}};
    }
  }
  std::string cause = fmt::format("Streamable HTTP returned status={}, ct={}", status, content_type);
  log_out("[MCP HTTP] " + cause + ", falling back to SSE transport");
  // A refusal that names where to sign in says so, for the interface to start its discovery there.
  cause += refusal_challenge_text(status, response->header("www-authenticate").value_or(""));
  return Streamable{std::nullopt, std::move(cause)};
}

// Posts a message whose answer is not looked at: done once its status line has come.
void post_and_forget(HttpClient& client, const std::string& url, HttpHeaders headers, std::string body) {
  (void)send_for_status(client, post_request(url, std::move(headers), std::move(body)));
}

json connect_result(const std::string& id, const std::string& transport, json result) {
  return json{{"connectionId", id}, {"transport", transport}, {"result", std::move(result)}};
}

Result<json> connect_over_sse(HttpClient& client, const std::string& url, const HeaderMap& headers,
                              const std::string& id, HttpMcpConnectionState& state, const shell::Settings& settings) {
  log_out(fmt::format("[MCP HTTP] Trying SSE transport for {}", url_without_query(url)));
  auto [endpoint_sender, endpoint_receiver] = make_endpoint_handover();
  auto [queue_sender, queue_receiver] = make_message_queue(kSseQueueCapacity, settings.http_max_body_bytes);
  // Every failure below drops the task, which cancels the reader.
  auto task = std::make_unique<SseReaderTask>(
      SseReaderInputs{url, headers, std::move(endpoint_sender), std::move(queue_sender)});

  std::string endpoint_text;
  // Nothing can be posted until the server has named its endpoint, so this wait comes first. A
  // stream that closes early is told apart from a silent one, and its reason is added when there
  // is one.
  switch (endpoint_receiver.wait(Clock::now() + settings.sse_endpoint_timeout, endpoint_text)) {
    case WaitStatus::value:
      break;
    case WaitStatus::timed_out:
      return fail("Timeout waiting for SSE endpoint event. Server may not support SSE transport.");
    case WaitStatus::closed: {
      std::string reason = endpoint_receiver.end_reason();
      return fail("SSE connection closed before sending endpoint" + (reason.empty() ? "" : ": " + reason));
    }
  }
  // The event's text is resolved against the connection's URL, so the origin test below works on
  // the resolved address and not on the raw text.
  auto endpoint = resolve_endpoint(url, endpoint_text);
  if (!endpoint) return endpoint.failure();
  // The caller's headers go only to the server it named.
  auto endpoint_origin = url_origin(*endpoint);
  if (!endpoint_origin || endpoint_origin != url_origin(url)) {
    return fail("SSE endpoint is on another origin: " + endpoint_origin.value_or(url_without_query(*endpoint)));
  }
  log_out(fmt::format("[MCP HTTP] SSE endpoint resolved: {}", url_without_query(*endpoint)));

  {
    auto response =
        client.send(post_request(*endpoint, message_headers(false, headers, std::nullopt), initialize_request_text()));
    if (!response) return fail("Failed to send initialize via SSE endpoint: " + response.error());
    if (response->status() >= 400) {
      auto body = response->read_all();
      // A body that cannot be read leaves the text empty; the status is reported all the same.
      std::string text = body ? decode_body_text(*body, response->header("content-type").value_or("")) : "";
      return fail(fmt::format("Initialize failed: HTTP {} - {}", response->status(), text));
    }
  }

  // The same inbox later moves into the connection, so messages queued behind the initialize reply
  // are not lost.
  auto inbox = std::make_unique<SseInbox>(std::move(queue_receiver));
  auto reply = await_sse_reply(*inbox, json(kInitializeRequestId), settings.sse_initialize_timeout,
                               answer_poster(*endpoint, headers, std::nullopt));
  switch (reply.status) {
    case ReplyWait::reply:
      break;
    case ReplyWait::timed_out:
      return fail("Timeout waiting for initialize response on SSE stream");
    case ReplyWait::closed:
      return fail("SSE channel closed before receiving initialize response");
    case ReplyWait::invalid:
      return fail("Invalid initialize response JSON: " + reply.error);
  }
  ReplyBudget values(settings.reply_value_bytes);
  auto message = parse_json_text(reply.text, &values);
  if (!message) return fail("Invalid initialize response JSON: " + message.error());
  // Sent only after the reply has parsed. Its outcome is ignored, so a failure here does not undo
  // the connect.
  post_and_forget(client, *endpoint, message_headers(false, headers, std::nullopt), initialized_notification_text());

  auto connection = std::make_shared<HttpMcpConnection>();
  connection->url = url;
  connection->headers = headers;
  connection->endpoint.with([&](std::string& e) { e = *endpoint; });
  // Inbox and reader task pass to the connection together; from here an early return no longer
  // ends the reader.
  connection->sse_messages = std::move(inbox);
  connection->sse_task = std::move(task);
  connection->transport = HttpMcpTransport::sse;
  // Registered last, with its fields filled in, since others may find the connection through the
  // shared state from this moment.
  register_http_connection(state, id, std::move(connection));
  return connect_result(id, "sse", std::move(*message));
}

}  // namespace

Result<json> connect_http_server(const std::string& url, const HeaderMap& headers, HttpMcpConnectionState& state) {
  // Headers are checked before anything is sent.
  for (const auto& [name, value] : headers) {
    if (auto checked = check_header(name, value); !checked) return checked.failure();
  }
  // One copy serves the whole connect, so both attempts work with the same limits.
  const shell::Settings settings = shell::settings();
  std::string id = new_http_connection_id();
  HttpClientOptions options;
  // The limit counts anew for each send() of this client, not for the connect as a whole.
  options.total_timeout = settings.http_request_timeout;
  auto client = HttpClient::build(options);
  if (!client) return fail("Failed to build HTTP client: " + client.error());

  auto streamable = try_streamable(*client, url, headers, settings);
  // Only a failure ends the connect here; an attempt that merely did not connect brings a cause,
  // which the second attempt adds to its own error.
  if (!streamable) return streamable.failure();
  if (!streamable->connected) {
    // Both transports failed: the error names the streamable attempt's cause first.
    auto connected = connect_over_sse(*client, url, headers, id, state, settings);
    if (!connected) return fail(streamable->cause + "; " + connected.error());
    return connected;
  }

  Connected& connected = *streamable->connected;
  // The server leaves its initializing state only on this notification.
  post_and_forget(*client, url, message_headers(true, headers, connected.session_id), initialized_notification_text());
  auto connection = std::make_shared<HttpMcpConnection>();
  connection->url = url;
  connection->headers = headers;
  connection->endpoint.with([&](std::string& e) { e = url; });
  // The session id came with the initialize reply and may be absent; the notification above
  // already carries it.
  connection->session_id.with([&](std::optional<std::string>& s) { s = connected.session_id; });
  // Both a JSON and an event-stream reply are stored as streamable; only the transport text in the
  // result tells "streamable" from "streamable-sse".
  connection->transport = HttpMcpTransport::streamable;
  register_http_connection(state, id, std::move(connection));
  return connect_result(id, connected.transport_text, std::move(connected.result));
}

}  // namespace md::mcp
