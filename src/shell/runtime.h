#pragma once
// Where work runs: the one command thread (synchronous commands, in arrival order), the worker
// pool (asynchronous commands), and threads of their own for work that blocks for long.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace md::shell {

class TaskQueue {
 public:
  TaskQueue(std::size_t threads);
  ~TaskQueue();
  void post(std::function<void()> task);
  std::size_t size() const { return threads_.size(); }

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class Runtime {
 public:
  Runtime(std::size_t workers);
  void run_serial(std::function<void()> task);      // the command thread
  void spawn(std::function<void()> task);           // the worker pool
  void spawn_blocking(std::function<void()> task);  // a thread of its own
  std::size_t pool_size() const { return pool_.size(); }

  static Runtime& shared();

 private:
  TaskQueue serial_;
  TaskQueue pool_;
};

}  // namespace md::shell
