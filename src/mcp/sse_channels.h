#pragma once
// What connects an event-stream reader with the connect and the sends: a one-shot hand-over of
// the endpoint text and a bounded queue of message texts. Each side closes when its holder goes.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mcp/http_cancel.h"
#include "mcp/http_client.h"

namespace md::mcp {

enum class WaitStatus { value, timed_out, closed };

class EndpointSender;
class EndpointReceiver;
std::pair<EndpointSender, EndpointReceiver> make_endpoint_handover();

class EndpointSender {
 public:
  EndpointSender(EndpointSender&&) noexcept = default;
  EndpointSender& operator=(EndpointSender&&) noexcept = default;
  ~EndpointSender();
  void send(std::string endpoint);  // at most once; later calls do nothing
  // Why the stream ended, for a receiver still waiting once the sender is gone.
  void set_end_reason(std::string reason);

  struct State;

 private:
  friend std::pair<EndpointSender, EndpointReceiver> make_endpoint_handover();
  explicit EndpointSender(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class EndpointReceiver {
 public:
  // Waits until the endpoint arrives, the sender is gone without one, or the deadline passes.
  WaitStatus wait(Clock::time_point deadline, std::string& endpoint);
  std::string end_reason() const;  // empty when none was given

 private:
  friend std::pair<EndpointSender, EndpointReceiver> make_endpoint_handover();
  explicit EndpointReceiver(std::shared_ptr<EndpointSender::State> state) : state_(std::move(state)) {}
  std::shared_ptr<EndpointSender::State> state_;
};

class QueueSender;
class QueueReceiver;
// Holds at most `capacity` messages and `max_bytes` bytes of them (one longer message only alone).
std::pair<QueueSender, QueueReceiver> make_message_queue(std::size_t capacity, std::size_t max_bytes);

class QueueSender {
 public:
  QueueSender(QueueSender&&) noexcept = default;
  QueueSender& operator=(QueueSender&&) noexcept = default;
  ~QueueSender();
  enum class Push { pushed, closed, cancelled };
  // Waits for room while the queue is full, by count or by bytes.
  Push push(std::string message, const CancelSignal& cancel);

  struct State;

 private:
  friend std::pair<QueueSender, QueueReceiver> make_message_queue(std::size_t capacity, std::size_t max_bytes);
  explicit QueueSender(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class QueueReceiver {
 public:
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) noexcept = default;
  ~QueueReceiver();
  // The oldest message; closed once the sender is gone and the queue is empty.
  WaitStatus pop(Clock::time_point deadline, std::string& message);

 private:
  friend std::pair<QueueSender, QueueReceiver> make_message_queue(std::size_t capacity, std::size_t max_bytes);
  explicit QueueReceiver(std::shared_ptr<QueueSender::State> state) : state_(std::move(state)) {}
  std::shared_ptr<QueueSender::State> state_;
};

}  // namespace md::mcp
