#include "mcp/server_error_tail.h"

#include "util/text.h"

namespace md::mcp {

void ServerErrorTail::add(std::string_view line) {
  std::string kept = quoted_excerpt(line);
  std::lock_guard lock(mutex_);
  if (lines_.size() == kLines) lines_.pop_front();
  lines_.push_back(std::move(kept));
}

void ServerErrorTail::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finished_changed_.notify_all();
}

bool ServerErrorTail::wait_finished(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return finished_changed_.wait_for(lock, limit, [&] { return finished_; });
}

std::vector<std::string> ServerErrorTail::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace md::mcp
