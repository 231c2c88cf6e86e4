/*
 * Holds a GET request's event stream open and hands its events on: "endpoint" data goes to one
 * sender, "message" data to a queue. `SseReaderTask` runs this loop through the shared runtime and
 * keeps two things in common with it: a cancel signal going in and a finished flag coming out. A
 * failure or end of the stream is recorded on the endpoint sender before the loop returns, because
 * the senders go away with the inputs.
 */
#include "mcp/sse_reader.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>

#include "mcp/http_client.h"
#include "util/log_lines.h"
#include "mcp/sse_parser.h"
#include "shell/runtime.h"
#include "shell/settings.h"
#include "util/redaction.h"
#include "util/text.h"

namespace md::mcp {
namespace {

// A message's first bytes, credentials redacted; an endpoint without its query.
std::string data_for_log(const SseEvent& event) {
  if (event.event == "endpoint") return url_without_query(event.data);
  return printable_excerpt(event.data);
}

HttpRequest stream_request(const SseReaderInputs& inputs) {
  HttpRequest request{"GET", inputs.url, {}, std::nullopt};
  for (const auto& [name, value] : inputs.headers) request.headers.push_back({name, value});
  return request;
}

enum class Handled { go_on, stop };

// Tells the read loop whether to go on. An event of another type, say "ping", is logged and
// otherwise ignored.
Handled handle_event(const SseEvent& event, SseReaderInputs& inputs, const CancelSignal& cancel) {
  log_out(fmt::format("[MCP SSE] Event: type={}, data={}", terminal_safe(event.event), terminal_safe(data_for_log(event))));
  if (event.event == "endpoint") {
    inputs.endpoint.send(event.data);
  } else if (event.event == "message") {
    switch (inputs.queue.push(event.data, cancel)) {
      case QueueSender::Push::pushed:
        break;
      case QueueSender::Push::closed:
        log_err("[MCP SSE] Message channel closed");
        return Handled::stop;
      case QueueSender::Push::cancelled:
        return Handled::stop;
    }
  }
  return Handled::go_on;
}

}  // namespace

void read_sse_stream(SseReaderInputs inputs, const CancelSignal& cancel) {
  HttpClientOptions options;
  options.connect_timeout = shell::settings().sse_connect_timeout;
  options.use_proxy = false;
  auto client = HttpClient::build(options);
  if (!client) {
    inputs.endpoint.set_end_reason("Failed to build client: " + client.error());
    log_err(fmt::format("[MCP SSE] Failed to build client: {}", client.error()));
    return;
  }
  auto response = client->send(stream_request(inputs), cancel);
  if (!response) {
    inputs.endpoint.set_end_reason("GET request failed: " + response.error());
    // A cancelled request also ends here: the end reason is still set, but no error is logged.
    if (!cancel.cancelled()) log_err(fmt::format("[MCP SSE] GET request failed: {}", terminal_safe(response.error())));
    return;
  }
  const std::string status = status_text(response->status());
  log_out(fmt::format("[MCP SSE] Connected to SSE stream, status={}", status));
  // Lives outside the loop because an event may be split over several pieces; the limit applies to
  // each event, not to the whole stream.
  SseParser parser(response->body_limit());
  while (true) {
    // No deadline, since a healthy stream may stay silent for long.
    auto piece = response->next_text(Clock::time_point::max());
    if (!piece) {
      inputs.endpoint.set_end_reason(fmt::format("stream status={}, Stream error: {}", status, piece.error()));
      if (!cancel.cancelled()) log_err(fmt::format("[MCP SSE] Stream error: {}", terminal_safe(piece.error())));
      return;
    }
    if (piece->kind != BodyChunk::Kind::data) {
      inputs.endpoint.set_end_reason(fmt::format("stream status={}, Stream ended", status));
      log_out("[MCP SSE] Stream ended");
      return;
    }
    // One piece may complete no event or several; on a stop, the rest of them are dropped.
    for (const SseEvent& event : parser.feed(piece->bytes)) {
      if (handle_event(event, inputs, cancel) == Handled::stop) return;
    }
  }
}

struct SseReaderTask::Done {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool finished = false;
};

SseReaderTask::SseReaderTask(SseReaderInputs inputs) : done_(std::make_shared<Done>()) {
  auto shared_inputs = std::make_shared<SseReaderInputs>(std::move(inputs));
  // Captures copies and not `this`, so the handle may be destroyed while the reader still runs.
  // The inputs are moved out, so the closure can run only once.
  shell::Runtime::shared().spawn_blocking([shared_inputs, cancel = cancel_, done = done_] {
    read_sse_stream(std::move(*shared_inputs), cancel);
    {
      // Set after the read has returned, so whoever sees `finished` knows the senders are already
      // released.
      std::lock_guard lock(done->mutex);
      done->finished = true;
    }
    done->changed.notify_all();
  });
}

// Only signals and does not wait: the reader may run on briefly.
SseReaderTask::~SseReaderTask() { cancel(); }

void SseReaderTask::cancel() { cancel_.cancel(); }

bool SseReaderTask::finished() const {
  std::lock_guard lock(done_->mutex);
  return done_->finished;
}

// True at once when the reader has already finished, false when `limit` passes first.
bool SseReaderTask::wait_finished(std::chrono::milliseconds limit) const {
  std::unique_lock lock(done_->mutex);
  return done_->changed.wait_for(lock, limit, [&] { return done_->finished; });
}

}  // namespace md::mcp
