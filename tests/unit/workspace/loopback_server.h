#pragma once
// A cpp-httplib server on 127.0.0.1 for the registry and the distribution site.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace md::test {

class LoopbackServer {
 public:
  LoopbackServer() { server_.new_task_queue = [] { return new httplib::ThreadPool(4); }; }
  ~LoopbackServer() { stop(); }

  httplib::Server& routes() { return server_; }

  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens once bound: connections wait in its queue until the loop runs.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void stop() {
    release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // A handler that answers only when the test ends: a server that hangs.
  void hang() {
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [&] { return released_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }

  std::atomic<int> requests{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

}  // namespace md::test
