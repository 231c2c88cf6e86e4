#pragma once
// A debounced change notifier: changed paths are gathered until the folders have been quiet for
// the window (or the oldest change is two windows old), then handed over as one batch that
// holds each path once, on the notifier's own thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_watcher/directory_watch.h"
#include "util/result.h"

namespace md::file_watcher {

// One delivery: a batch of changed paths in the order they were first seen, or an error, or a
// watched path that is gone (its watch has ended).
struct NotifierDelivery {
  std::vector<std::filesystem::path> paths;
  std::optional<std::string> error;
  std::optional<std::filesystem::path> gone;
};

using DeliveryHandler = std::function<void(const NotifierDelivery&)>;
using FolderFilter = std::function<bool(const std::filesystem::path& folder)>;

class DebouncedNotifier {
 public:
  // `descend` decides which folders a recursive watch enters (all when empty).
  static Result<std::unique_ptr<DebouncedNotifier>> create(std::chrono::milliseconds window, DeliveryHandler handler,
                                                           FolderFilter descend = {});
  // Stops watching and ends both threads; changes not yet delivered are dropped.
  ~DebouncedNotifier();

  DebouncedNotifier(const DebouncedNotifier&) = delete;
  DebouncedNotifier& operator=(const DebouncedNotifier&) = delete;

  Result<void> watch(const std::filesystem::path& path, bool recursive);

 private:
  using Clock = std::chrono::steady_clock;

  DebouncedNotifier(std::chrono::milliseconds window, DeliveryHandler handler);
  void add_change(std::filesystem::path path);
  void add_error(std::string error);
  void add_gone(std::filesystem::path path);
  void run();

  std::chrono::milliseconds window_;
  DeliveryHandler handler_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::filesystem::path> pending_;
  std::set<std::filesystem::path> pending_set_;
  Clock::time_point first_change_{};
  Clock::time_point last_change_{};
  std::deque<NotifierDelivery> notices_;  // errors and gone paths, delivered before changes

  std::thread debouncer_;
  std::unique_ptr<DirectoryWatch> source_;  // stopped first, so nothing is added while stopping
};

}  // namespace md::file_watcher
