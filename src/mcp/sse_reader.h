#pragma once
// The reader of an event-stream connection's long-lived stream: it hands the "endpoint" event to
// the connect and queues the data of every "message" event for the sends.
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "mcp/http_cancel.h"
#include "mcp/sse_channels.h"

namespace md::mcp {

inline constexpr std::size_t kSseQueueCapacity = 256;

struct SseReaderInputs {
  std::string url;
  std::map<std::string, std::string> headers;
  EndpointSender endpoint;
  QueueSender queue;
};

// Reads the stream until it ends, fails, finds the queue closed or is cancelled; on return both
// senders are released, which closes the hand-over and (once drained) the queue.
void read_sse_stream(SseReaderInputs inputs, const CancelSignal& cancel);

// The running reader on a thread of its own. Cancelling stops it at its current wait, without a
// line; dropping the handle cancels it too.
class SseReaderTask {
 public:
  explicit SseReaderTask(SseReaderInputs inputs);
  SseReaderTask(const SseReaderTask&) = delete;
  SseReaderTask& operator=(const SseReaderTask&) = delete;
  ~SseReaderTask();

  void cancel();
  bool finished() const;
  bool wait_finished(std::chrono::milliseconds limit) const;

 private:
  struct Done;
  CancelSignal cancel_;
  std::shared_ptr<Done> done_;
};

}  // namespace md::mcp
