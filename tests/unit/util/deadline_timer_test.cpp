#include "util/deadline_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// Records the callbacks that ran, in order.
class Runs {
 public:
  std::function<void()> mark(std::string name) {
    return [this, name] {
      {
        std::lock_guard lock(mutex_);
        names_.push_back(name);
      }
      changed_.notify_all();
    };
  }
  bool wait_for_count(std::size_t count, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test::scaled(deadline), [&] { return names_.size() >= count; });
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
};

TEST(DeadlineTimer, RunsDueCallbacksInDeadlineOrderAndSkipsCancelledOnes) {
  DeadlineTimer timer;
  Runs runs;
  auto now = DeadlineTimer::Clock::now();
  timer.schedule(now + 60ms, runs.mark("third"));
  auto cancelled = timer.schedule(now + 20ms, runs.mark("cancelled"));
  timer.schedule(now + 30ms, runs.mark("second"));
  timer.schedule(now + 10ms, runs.mark("first"));
  timer.cancel(cancelled);
  ASSERT_TRUE(runs.wait_for_count(3, 10s));
  EXPECT_EQ(runs.names(), (std::vector<std::string>{"first", "second", "third"}));
}

// The thread sleeps until the earliest deadline it knows; a cancelled long deadline must not
// keep a later, shorter one waiting.
TEST(DeadlineTimer, AnEarlierDeadlineWakesTheSleepingThread) {
  DeadlineTimer timer;
  Runs runs;
  auto first = timer.schedule(DeadlineTimer::Clock::now() + 1h, runs.mark("long"));
  timer.schedule(DeadlineTimer::Clock::now() + 2h, runs.mark("longer"));
  timer.cancel(first);
  timer.schedule(DeadlineTimer::Clock::now() + 10ms, runs.mark("short"));
  ASSERT_TRUE(runs.wait_for_count(1, 10s));
  EXPECT_EQ(runs.names(), std::vector<std::string>{"short"});
}

}  // namespace
}  // namespace md
