#pragma once
// Who hears an event: the listeners a page registered (by id, per page load) and the backend's
// own listeners.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace md::shell {

// The events one page listens to. Used on the window's thread only.
class PageListeners {
 public:
  long add(const std::string& event);
  void remove(const std::string& event, long id);
  bool listens(const std::string& event) const { return ids_.count(event) > 0; }
  void clear() { ids_.clear(); }  // a new page starts with none

 private:
  std::map<std::string, std::set<long>> ids_;
  long next_id_ = 1;
};

// The backend's listeners; safe from any thread.
class BackendListeners {
 public:
  using Handler = std::function<void(const std::string& payload_json)>;
  void add(const std::string& event, Handler handler);
  // The handlers of `event`, copied out so that they run without the lock.
  std::vector<Handler> of(const std::string& event) const;

 private:
  mutable std::mutex mutex_;
  std::multimap<std::string, Handler> handlers_;
};

}  // namespace md::shell
