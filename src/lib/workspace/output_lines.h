#pragma once
// Reading a child's output stream line by line.
#include <cstddef>
#include <functional>
#include <string_view>

#include "mcp/line_splitter.h"
#include "platform/process.h"

namespace md {

inline constexpr std::size_t kOutputReadBuffer = 8192;

// Lines of a child's output: split at each line feed, which is removed with one carriage return
// directly before it, nothing else. A line may be longer than any one chunk.
class OutputLineSplitter {
 public:
  using OnLine = std::function<void(std::string_view line)>;
  void feed(std::string_view bytes, const OnLine& on_line);
  // The bytes after the last line feed, unchanged, as a last line of their own, when there are any.
  void finish(const OnLine& on_line);

 private:
  mcp::LineSplitter lines_;
};

// Reads the pipe to its end through an 8192-byte buffer and hands over every line. A read error
// ends the stream like its end does.
void read_output_lines(platform::PipeReader& pipe, const OutputLineSplitter::OnLine& on_line);

}  // namespace md
