/*
 * Keeps the newest five lines of an error stream; its end is a separate signal, so waiting for it
 * does not hold the lines' mutex.
 */
#include "mcp/server_error_tail.h"

#include "util/text.h"

namespace md::mcp {

void ServerErrorTail::add(std::string_view line) {
  std::string kept = quoted_excerpt(line);
  std::lock_guard lock(mutex_);
  if (lines_.size() == kLines) lines_.pop_front();
  lines_.push_back(std::move(kept));
}

void ServerErrorTail::finish() { finished_.set(); }

bool ServerErrorTail::wait_finished(std::chrono::milliseconds limit) { return finished_.wait_for(limit); }

std::vector<std::string> ServerErrorTail::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace md::mcp
