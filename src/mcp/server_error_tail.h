#pragma once
// The last lines of a stdio server's error stream, kept for the error that reports its exit.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/done_signal.h"

namespace md::mcp {

class ServerErrorTail {
 public:
  static constexpr std::size_t kLines = 5;

  void add(std::string_view line);  // each line is kept as a quoted excerpt
  void finish();                    // the stream has ended
  // Waits at most `limit` for the stream to end; true when it has.
  bool wait_finished(std::chrono::milliseconds limit);
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  DoneSignal finished_;
};

}  // namespace md::mcp
