#pragma once
// The record of one registered HTTP connection and the registry of them.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mcp/connection_records.h"
#include "mcp/http_cancel.h"
#include "mcp/http_messages.h"
#include "mcp/reply_budget.h"
#include "mcp/sse_channels.h"
#include "mcp/sse_reader.h"
#include "mcp/waiting_sends.h"
#include "shell/locked.h"
#include "shell/settings.h"
#include "util/json.h"

namespace md::mcp {

enum class HttpMcpTransport { streamable, sse };

// The receiving side of an event-stream connection's messages. One waiting send at a time takes
// messages off the queue (`taking`); the others wait on `changed` for a reply kept for them or
// for their turn, each until its own deadline.
struct SseInbox {
  // Replies kept for other calls: at most this many, and this many bytes of their texts (the
  // oldest go first; one longer reply is kept alone).
  static constexpr std::size_t kMaxParkedReplies = 256;
  static constexpr std::size_t kMaxParkedBytes = 64 * 1024 * 1024;

  explicit SseInbox(QueueReceiver receiver, std::size_t parked_byte_limit = kMaxParkedBytes)
      : receiver(std::move(receiver)), parked_byte_limit(parked_byte_limit) {}
  std::mutex lock;  // guards what follows but the receiver
  std::condition_variable changed;
  bool taking = false;  // a send takes messages off the queue
  QueueReceiver receiver;
  // Replies taken off the queue while a call with another id waited, kept for their own call.
  struct Parked {
    std::string id_key;  // the JSON text of its id
    std::string text;    // the reply as the page gets it
  };
  std::deque<Parked> parked;
  std::size_t parked_bytes = 0;
  const std::size_t parked_byte_limit;
};

struct HttpMcpConnection {
  // Cancelled by the disconnect: every request of the connection ends at once.
  CancelSignal cancel;
  // What the replies that its sends wait for may hold together, and what their values take.
  ReplyBudget reply_budget{shell::settings().http_connection_reply_bytes};
  ReplyBudget value_budget{shell::settings().reply_value_bytes};
  WaitingSends waiting_sends;  // streamable transport
  std::string url;
  HeaderMap headers;
  shell::Locked<std::string> endpoint;
  shell::Locked<std::optional<std::string>> session_id;
  std::unique_ptr<SseInbox> sse_messages;  // event-stream transport only
  std::unique_ptr<SseReaderTask> sse_task;  // event-stream transport only
  HttpMcpTransport transport = HttpMcpTransport::streamable;
};

// "http_" and a version-4 UUID.
std::string new_http_connection_id();

void register_http_connection(HttpMcpConnectionState& state, const std::string& id,
                              std::shared_ptr<HttpMcpConnection> connection);
std::shared_ptr<HttpMcpConnection> find_http_connection(HttpMcpConnectionState& state, const std::string& id);
std::shared_ptr<HttpMcpConnection> remove_http_connection(HttpMcpConnectionState& state, const std::string& id);

}  // namespace md::mcp
