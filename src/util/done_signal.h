#pragma once
// A one-way flag that other threads can wait for with a time limit.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace md {

class DoneSignal {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }

  // Waits at most `limit` for `set`; true when it was called.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

}  // namespace md
