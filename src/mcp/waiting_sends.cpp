/*
 * Lets one thread pass a reply to a send that waits on another. A send registers with `add`, is
 * stopped by `hand_over` through its signal, collects the text with `take` and leaves with
 * `remove`; one mutex guards the table and the replies.
 */
#include "mcp/waiting_sends.h"

#include <utility>

namespace md::mcp {

std::shared_ptr<WaitingSends::Send> WaitingSends::add(const std::string& id_key, CancelSignal stop) {
  auto send = std::make_shared<Send>(Send{std::move(stop), std::nullopt});
  std::lock_guard lock(mutex_);
  sends_.emplace(id_key, send);
  return send;
}

void WaitingSends::remove(const std::string& id_key, const std::shared_ptr<Send>& send) {
  std::lock_guard lock(mutex_);
  auto [first, last] = sends_.equal_range(id_key);
  for (auto it = first; it != last; ++it) {
    // Compared by pointer, since several sends may share one id.
    if (it->second == send) {
      sends_.erase(it);
      return;
    }
  }
}

bool WaitingSends::hand_over(const std::string& id_key, std::string reply) {
  std::shared_ptr<Send> found;
  {
    std::lock_guard lock(mutex_);
    auto [first, last] = sends_.equal_range(id_key);
    // Equal keys keep their insertion order, so the first entry without a reply is the oldest.
    for (auto it = first; it != last && !found; ++it) {
      if (!it->second->reply) found = it->second;
    }
    if (!found) return false;
    found->reply = std::move(reply);
  }
  // The reply is stored before the cancel, so the stopped send finds it.
  found->stop.cancel();
  return true;
}

std::optional<std::string> WaitingSends::take(const std::shared_ptr<Send>& send) {
  if (!send) return std::nullopt;
  std::lock_guard lock(mutex_);
  return std::exchange(send->reply, std::nullopt);
}

}  // namespace md::mcp
