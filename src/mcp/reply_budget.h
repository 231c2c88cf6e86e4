#pragma once
// The bytes that the replies waiting on one HTTP connection may hold at once, shared by all its
// sends: a server that streams endlessly to many calls gets no more of the backend than this.
#include <atomic>
#include <cstddef>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

class ReplyBudget {
 public:
  explicit ReplyBudget(std::size_t limit) : limit_(limit) {}
  ReplyBudget(const ReplyBudget&) = delete;
  ReplyBudget& operator=(const ReplyBudget&) = delete;

  std::size_t limit() const { return limit_; }
  std::size_t held() const { return held_.load(); }

  // What one waiting reply holds of the budget; given back when it goes.
  class Hold {
   public:
    explicit Hold(ReplyBudget& budget) : budget_(&budget) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { (void)set(0); }

    // Makes the reply hold `bytes`; fails (holding what it held before) when the connection's
    // replies together would pass the limit.
    Result<void> set(std::size_t bytes);

   private:
    ReplyBudget* budget_;
    std::size_t bytes_ = 0;
  };

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
};

// "Replies waiting on this HTTP connection would hold more than N bytes".
std::string reply_budget_text(std::size_t limit);

// What the values read from one reply take in memory, charged to the budget of its connection's
// values while the reader lives.
class ReplyValues : public JsonValueBudget {
 public:
  explicit ReplyValues(ReplyBudget& budget) : hold_(budget), limit_(budget.limit()) {}
  bool may_take(std::size_t bytes) override { return hold_.set(bytes).ok(); }
  std::string refusal() const override;

 private:
  ReplyBudget::Hold hold_;
  std::size_t limit_;
};

// "The values of the replies read on this HTTP connection would take more than N bytes of memory".
std::string reply_values_text(std::size_t limit);

}  // namespace md::mcp
