#pragma once
// Runs callbacks at deadlines on one thread of its own. A cancelled callback does not run; one
// that is already running is not waited for.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace md {

class DeadlineTimer {
 public:
  using Clock = std::chrono::steady_clock;
  using Handle = std::pair<Clock::time_point, std::uint64_t>;

  DeadlineTimer() = default;
  ~DeadlineTimer();  // ends the thread; callbacks not yet due never run
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  // The callback must not block: it delays every later deadline.
  Handle schedule(Clock::time_point deadline, std::function<void()> callback);
  void cancel(const Handle& handle);

  // The process's timer; never destroyed, as callbacks may still be due while the process exits.
  static DeadlineTimer& shared();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Handle, std::function<void()>> due_;
  std::uint64_t next_id_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // started with the first deadline
  Clock::time_point sleeping_until_ = Clock::time_point::min();  // until the thread sleeps
};

}  // namespace md
