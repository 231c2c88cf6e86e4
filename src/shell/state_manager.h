#pragma once
// Managed state by type: registered once at start, looked up by commands and hooks.
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace md::shell {

class StateManager {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  // A missing state is a broken invariant and ends the process.
  template <class T>
  T& get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) std::abort();
    return *static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace md::shell
