/*
 * Turns raw change callbacks from a directory watch into batched calls of one handler. The watch's
 * callbacks put paths, errors and gone paths into queues under the mutex and wake a second thread,
 * which waits until something is due and calls the handler with the mutex released. Notices go out
 * at once and ahead of changes, which wait for the window.
 */
#include "file_watcher/debounced_notifier.h"

namespace md::file_watcher {

DebouncedNotifier::DebouncedNotifier(std::chrono::milliseconds window, DeliveryHandler handler)
    : window_(window), handler_(std::move(handler)) {}

Result<std::unique_ptr<DebouncedNotifier>> DebouncedNotifier::create(std::chrono::milliseconds window,
                                                                     DeliveryHandler handler, FolderFilter descend) {
  std::unique_ptr<DebouncedNotifier> notifier(new DebouncedNotifier(window, std::move(handler)));
  // The callbacks keep this raw pointer, so the object must stay at its heap address and outlive
  // the source.
  DebouncedNotifier* self = notifier.get();
  auto source = open_directory_watch(DirectoryWatchCallbacks{
      [self](std::filesystem::path path) { self->add_change(std::move(path)); },
      [self](std::string error) { self->add_error(std::move(error)); },
      std::move(descend),
      [self](std::filesystem::path path) { self->add_gone(std::move(path)); },
  });
  if (!source) return source.failure();
  notifier->source_ = std::move(source.value());
  notifier->debouncer_ = std::thread([self] { self->run(); });
  return notifier;
}

DebouncedNotifier::~DebouncedNotifier() {
  // The source goes first while the mutex is free, since its reader thread may be inside a
  // callback that needs it.
  source_.reset();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (debouncer_.joinable()) debouncer_.join();
}

Result<void> DebouncedNotifier::watch(const std::filesystem::path& path, bool recursive) {
  return source_->add(path, recursive);
}

void DebouncedNotifier::add_change(std::filesystem::path path) {
  {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    if (pending_.empty()) first_change_ = now;
    last_change_ = now;
    if (pending_set_.insert(path).second) pending_.push_back(std::move(path));
  }
  wake_.notify_all();
}

void DebouncedNotifier::add_error(std::string error) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(NotifierDelivery{{}, std::move(error), std::nullopt});
  }
  wake_.notify_all();
}

void DebouncedNotifier::add_gone(std::filesystem::path path) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(NotifierDelivery{{}, std::nullopt, std::move(path)});
  }
  wake_.notify_all();
}

void DebouncedNotifier::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!notices_.empty()) {
      NotifierDelivery delivery = std::move(notices_.front());
      notices_.pop_front();
      lock.unlock();
      handler_(delivery);
      lock.lock();
      continue;
    }
    if (pending_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // Quiet for one window, or changing for two: a steady stream still gets through.
    auto due = std::min(last_change_ + window_, first_change_ + 2 * window_);
    // With a 100 ms window and changes at 0, 80 and 160 ms, due is min(260, 200), so the batch
    // leaves at 200 ms.
    if (Clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    NotifierDelivery delivery{std::move(pending_), std::nullopt};
    // A moved-from vector has no promised content, so it is cleared before reuse.
    pending_.clear();
    pending_set_.clear();
    lock.unlock();
    handler_(delivery);
    lock.lock();
  }
}

}  // namespace md::file_watcher
