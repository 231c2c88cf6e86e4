/*
 * Keeps the total bytes held by several replies within one shared limit. Each hold changes the
 * common atomic counter by the difference between its old and new size, without a lock.
 */
#include "mcp/reply_budget.h"

#include <fmt/format.h>

namespace md::mcp {

Result<void> ReplyBudget::Hold::set(std::size_t bytes) {
  std::atomic<std::size_t>& held = budget_->held_;
  if (bytes <= bytes_) {
    // Shrinking cannot exceed the limit, so it needs no check.
    held.fetch_sub(bytes_ - bytes);
    bytes_ = bytes;
    return {};
  }
  const std::size_t more = bytes - bytes_;
  std::size_t now = held.load();
  do {
    // Subtracting from the limit avoids an overflow in now + more. With a limit of 100, 80 held
    // and 30 more asked, 80 > 70 refuses and the hold keeps its old size.
    if (more > budget_->limit_ || now > budget_->limit_ - more) return fail(reply_budget_text(budget_->limit_));
  } while (!held.compare_exchange_weak(now, now + more));
  bytes_ = bytes;
  return {};
}

std::string reply_budget_text(std::size_t limit) {
  return fmt::format("Replies waiting on this HTTP connection would hold more than {} bytes", limit);
}

std::string ReplyValues::refusal() const { return reply_values_text(limit_); }

std::string reply_values_text(std::size_t limit) {
  return fmt::format("The values of the replies read on this HTTP connection would take more than {} bytes of memory",
                     limit);
}

}  // namespace md::mcp
