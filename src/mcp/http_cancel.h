#pragma once
// A cancellation signal shared between the one who cancels and the waits that must stop promptly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace md::mcp {

class CancelSignal {
 public:
  CancelSignal();

  void cancel() const;
  bool cancelled() const;

  // While the returned hook lives, `wake` runs once when the signal is cancelled (at once when it
  // already is). It runs under the signal's lock, so it must only wake a waiter.
  class Hook {
   public:
    Hook() = default;
    Hook(Hook&&) noexcept = default;
    Hook& operator=(Hook&&) noexcept;
    ~Hook();

   private:
    friend class CancelSignal;
    struct State;
    Hook(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    void release();
    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
  };
  [[nodiscard]] Hook on_cancel(std::function<void()> wake) const;

 private:
  std::shared_ptr<Hook::State> state_;
};

}  // namespace md::mcp
