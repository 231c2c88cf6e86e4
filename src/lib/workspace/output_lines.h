#pragma once
// Reading a child's output stream line by line.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace md {

inline constexpr std::size_t kOutputReadBuffer = 8192;

// Splits bytes into lines at each line feed; the line feed and one carriage return directly
// before it are removed, nothing else. A line may be longer than any one chunk.
class OutputLineSplitter {
 public:
  using OnLine = std::function<void(std::string_view line)>;
  void feed(std::string_view bytes, const OnLine& on_line);
  // The bytes after the last line feed, unchanged, as a last line of their own, when there are any.
  void finish(const OnLine& on_line);

 private:
  std::string partial_;
};

// Reads the pipe to its end through an 8192-byte buffer and hands over every line. A read error
// ends the stream like its end does.
void read_output_lines(platform::PipeReader& pipe, const OutputLineSplitter::OnLine& on_line);

}  // namespace md
