#include "lib/workspace/output_lines.h"

namespace md {

void OutputLineSplitter::feed(std::string_view bytes, const OnLine& on_line) {
  lines_.feed(bytes, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    on_line(line);
  });
}

void OutputLineSplitter::finish(const OnLine& on_line) {
  // No line feed ends it, so a carriage return at its end stays.
  lines_.finish([&](std::string_view line) { on_line(line); });
}

void read_output_lines(platform::PipeReader& pipe, const OutputLineSplitter::OnLine& on_line) {
  OutputLineSplitter splitter;
  char buffer[kOutputReadBuffer];
  while (true) {
    auto n = pipe.read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    splitter.feed(std::string_view(buffer, *n), on_line);
  }
  splitter.finish(on_line);
}

}  // namespace md
