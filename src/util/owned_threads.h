#pragma once
// Short-lived threads that are never detached: each is joined once it has finished (when the
// next one starts) or by `join_all`, so that an orderly shutdown never races one.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace md {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  ~OwnedThreads();  // joins every thread
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;

  void start(std::function<void()> body);
  // Waits for every thread started so far. Must not be called from one of them.
  void join_all();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<bool> finished;  // under mutex_
  };
  void join_finished();  // under mutex_

  std::mutex mutex_;
  std::list<Entry> threads_;
};

}  // namespace md
