#pragma once
// A value behind its own mutex: every field of the managed states is one.
#include <mutex>
#include <utility>

namespace md::shell {

template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  class Guard {
   public:
    Guard(std::mutex& m, T& v) : lock_(m), value_(v) {}
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T& value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

  // Runs `fn` with the value while holding the lock.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

}  // namespace md::shell
