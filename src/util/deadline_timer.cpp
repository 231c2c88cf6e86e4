#include "util/deadline_timer.h"

#include <thread>

namespace md {

DeadlineTimer::Handle DeadlineTimer::schedule(Clock::time_point deadline, std::function<void()> callback) {
  Handle handle;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    handle = {deadline, ++next_id_};
    due_.emplace(handle, std::move(callback));
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { run(); });
    } else {
      // The thread is woken only for a deadline before the one it sleeps until: cancelled
      // deadlines are not taken back, so a run of calls with long limits costs no wake-ups.
      wake = deadline < sleeping_until_;
    }
  }
  if (wake) changed_.notify_one();
  return handle;
}

void DeadlineTimer::cancel(const Handle& handle) {
  std::lock_guard lock(mutex_);
  due_.erase(handle);
}

DeadlineTimer::~DeadlineTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeadlineTimer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      sleeping_until_ = Clock::time_point::max();
      changed_.wait(lock);
      continue;
    }
    auto first = due_.begin();
    if (Clock::now() < first->first.first) {
      sleeping_until_ = first->first.first;
      changed_.wait_until(lock, sleeping_until_);
      continue;
    }
    auto callback = std::move(first->second);
    due_.erase(first);
    lock.unlock();
    callback();
    lock.lock();
  }
}

DeadlineTimer& DeadlineTimer::shared() {
  static DeadlineTimer* timer = new DeadlineTimer();
  return *timer;
}

}  // namespace md
