#pragma once
// A blocking caller's view of an outcome that a callback delivers on another thread.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace md {

template <typename T>
class Settled {
 public:
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
    }
    changed_.notify_all();
  }
  T wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return value_.has_value(); });
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> value_;
};

// Calls `start` with a callback and waits for what the callback is given.
template <typename T, typename Start>
T wait_for_callback(Start&& start) {
  auto settled = std::make_shared<Settled<T>>();
  start([settled](T value) { settled->set(std::move(value)); });
  return settled->wait();
}

}  // namespace md
