#include "shell/runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/memory.h"

namespace md::shell {

TaskQueue::TaskQueue(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskQueue::~TaskQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskQueue::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {  // the task's own answer is its business: keep serving
      std::fprintf(stderr, "[Runtime] A task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "[Runtime] A task failed\n");
    }
  }
}

Runtime::Runtime(std::size_t workers) : serial_(1), pool_(workers) {}

void Runtime::run_serial(std::function<void()> task) { serial_.post(std::move(task)); }
void Runtime::spawn(std::function<void()> task) { pool_.post(std::move(task)); }
void Runtime::spawn_blocking(std::function<void()> task) { std::thread(std::move(task)).detach(); }

Runtime& Runtime::shared() {
  // Never destroyed: tasks may still run while the process exits. Commands build answers of many
  // megabytes on these threads; each such block goes back to the system when it is freed.
  static Runtime* runtime = [] {
    platform::map_large_blocks_apart();
    return new Runtime(std::max(4u, std::thread::hardware_concurrency()));
  }();
  return *runtime;
}

}  // namespace md::shell
