#include "util/owned_threads.h"

namespace md {

OwnedThreads::~OwnedThreads() { join_all(); }

void OwnedThreads::join_finished() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (*it->finished) {
      it->thread.join();  // it has left its body: this returns at once
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void OwnedThreads::start(std::function<void()> body) {
  std::lock_guard lock(mutex_);
  join_finished();
  auto finished = std::make_shared<bool>(false);
  threads_.push_back(Entry{std::thread([this, finished, body = std::move(body)] {
                             body();
                             std::lock_guard done(mutex_);
                             *finished = true;
                           }),
                           finished});
}

void OwnedThreads::join_all() {
  std::list<Entry> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(threads_);
  }
  for (Entry& entry : taken) entry.thread.join();
}

}  // namespace md
