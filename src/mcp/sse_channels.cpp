/*
 * Two channels between threads, one for a single endpoint text and one for a queue of messages.
 * The two ends of a channel share a state with a mutex and one condition variable, and a destroyed
 * sender or queue receiver sets a flag there and wakes the waiters. Values are looked at before
 * the sender's flag, so what was sent before the sender went still arrives.
 */
#include "mcp/sse_channels.h"

#include <atomic>

namespace md::mcp {

struct EndpointSender::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> endpoint;
  std::string end_reason;
  bool used = false;
  bool sender_gone = false;
};

std::pair<EndpointSender, EndpointReceiver> make_endpoint_handover() {
  auto state = std::make_shared<EndpointSender::State>();
  return {EndpointSender(state), EndpointReceiver(state)};
}

EndpointSender::~EndpointSender() {
  // A moved-from sender has no state, and its destruction must not close the channel that now
  // belongs to another object.
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
}

void EndpointSender::send(std::string endpoint) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->used) return;
    state_->used = true;
    state_->endpoint = std::move(endpoint);
  }
  state_->changed.notify_all();
}

// To be there for a receiver woken by the sender's end, the reason must be set before the sender
// is destroyed.
void EndpointSender::set_end_reason(std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->end_reason = std::move(reason);
}

std::string EndpointReceiver::end_reason() const {
  std::lock_guard lock(state_->mutex);
  return state_->end_reason;
}

WaitStatus EndpointReceiver::wait(Clock::time_point deadline, std::string& endpoint) {
  std::unique_lock lock(state_->mutex);
  bool done = state_->changed.wait_until(lock, deadline, [&] { return state_->endpoint || state_->sender_gone; });
  if (state_->endpoint) {
    // The endpoint is copied and stays in the state, so a later wait returns it again at once.
    endpoint = *state_->endpoint;
    return WaitStatus::value;
  }
  return done ? WaitStatus::closed : WaitStatus::timed_out;
}

struct QueueSender::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> messages;
  std::size_t capacity = 0;
  std::size_t bytes = 0;  // of the queued messages
  std::size_t max_bytes = 0;
  bool sender_gone = false;
  bool receiver_gone = false;
};

std::pair<QueueSender, QueueReceiver> make_message_queue(std::size_t capacity, std::size_t max_bytes) {
  auto state = std::make_shared<QueueSender::State>();
  state->capacity = capacity;
  state->max_bytes = max_bytes;
  return {QueueSender(state), QueueReceiver(state)};
}

QueueSender::~QueueSender() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
}

QueueSender::Push QueueSender::push(std::string message, const CancelSignal& cancel) {
  // The waker takes the queue's lock, so the wait reads its own flag, never the signal's lock.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  // Registered before the queue's lock is taken, because the hook takes that lock too. Setting the
  // flag under it means a cancel cannot slip in between the waiter's check and its sleep.
  auto hook = cancel.on_cancel([state = state_, cancelled] {
    std::lock_guard lock(state->mutex);
    *cancelled = true;
    state->changed.notify_all();
  });
  std::unique_lock lock(state_->mutex);
  auto has_room = [&] {
    // An empty queue takes a message of any length; otherwise one longer than max_bytes would wait
    // forever.
    if (state_->messages.empty()) return true;
    // With max_bytes 100 and 60 bytes queued, a message of 40 bytes enters and one of 41 waits.
    return state_->messages.size() < state_->capacity && message.size() <= state_->max_bytes - state_->bytes;
  };
  state_->changed.wait(lock, [&] { return state_->receiver_gone || has_room() || *cancelled; });
  // A closed queue or a cancel wins over free room, so the message is then not queued.
  if (state_->receiver_gone) return Push::closed;
  if (*cancelled) return Push::cancelled;
  state_->bytes += message.size();
  state_->messages.push_back(std::move(message));
  lock.unlock();
  state_->changed.notify_all();
  return Push::pushed;
}

QueueReceiver::~QueueReceiver() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
  }
  state_->changed.notify_all();
}

WaitStatus QueueReceiver::pop(Clock::time_point deadline, std::string& message) {
  std::unique_lock lock(state_->mutex);
  bool ready = state_->changed.wait_until(lock, deadline, [&] { return !state_->messages.empty() || state_->sender_gone; });
  if (!state_->messages.empty()) {
    message = std::move(state_->messages.front());
    state_->messages.pop_front();
    // The size is read from the message after the move, when it holds the text that left the
    // queue.
    state_->bytes -= message.size();
    lock.unlock();
    // Senders waiting for room sleep on the same condition variable as the receiver, so each pop
    // must wake them.
    state_->changed.notify_all();
    return WaitStatus::value;
  }
  return ready ? WaitStatus::closed : WaitStatus::timed_out;
}

}  // namespace md::mcp
