/*
 * Keeps page listeners as ids per event and backend listeners as callbacks per event.
 */
#include "shell/listeners.h"

namespace md::shell {

long PageListeners::add(const std::string& event) {
  // Ids keep counting up across clear(), so an id from an earlier page never names a newer
  // listener.
  long id = next_id_++;
  ids_[event].insert(id);
  return id;
}

void PageListeners::remove(const std::string& event, long id) {
  auto it = ids_.find(event);
  if (it == ids_.end()) return;
  it->second.erase(id);
  // listens() tests only for the event's key, so an empty set left behind would still count as
  // listening.
  if (it->second.empty()) ids_.erase(it);
}

void BackendListeners::add(const std::string& event, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.emplace(event, std::move(handler));
}

std::vector<BackendListeners::Handler> BackendListeners::of(const std::string& event) const {
  std::lock_guard lock(mutex_);
  std::vector<Handler> found;
  auto [begin, end] = handlers_.equal_range(event);
  for (auto it = begin; it != end; ++it) found.push_back(it->second);
  return found;
}

}  // namespace md::shell
