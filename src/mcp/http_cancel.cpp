/*
 * Runs registered wake callbacks once when a shared flag is set. Copies of a signal point to one
 * state, so a cancel through one copy reaches hooks made through another.
 */
#include "mcp/http_cancel.h"

namespace md::mcp {

struct CancelSignal::Hook::State {
  std::mutex mutex;
  bool cancelled = false;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, std::function<void()>> wakers;
};

CancelSignal::CancelSignal() : state_(std::make_shared<Hook::State>()) {}

void CancelSignal::cancel() const {
  std::lock_guard lock(state_->mutex);
  if (state_->cancelled) return;
  state_->cancelled = true;
  for (auto& [id, wake] : state_->wakers) wake();
}

bool CancelSignal::cancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

CancelSignal::Hook CancelSignal::on_cancel(std::function<void()> wake) const {
  // The flag is tested and the callback stored under one lock; otherwise a cancel between the two
  // steps would leave the callback unrun.
  std::lock_guard lock(state_->mutex);
  if (state_->cancelled) {
    wake();
    return Hook();
  }
  std::uint64_t id = state_->next_id++;
  state_->wakers.emplace(id, std::move(wake));
  return Hook(state_, id);
}

CancelSignal::Hook& CancelSignal::Hook::operator=(Hook&& other) noexcept {
  if (this != &other) {
    // The registration held so far ends first; overwriting its id would leave its callback in the
    // map.
    release();
    state_ = std::move(other.state_);
    id_ = other.id_;
  }
  return *this;
}

CancelSignal::Hook::~Hook() { release(); }

void CancelSignal::Hook::release() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->wakers.erase(id_);
  state_.reset();
}

}  // namespace md::mcp
