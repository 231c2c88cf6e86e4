#include "lib/workspace/output_lines.h"

namespace md {
namespace {

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void OutputLineSplitter::feed(std::string_view bytes, const OnLine& on_line) {
  while (true) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    if (partial_.empty()) {
      on_line(without_carriage_return(bytes.substr(0, end)));
    } else {
      partial_.append(bytes.substr(0, end));
      on_line(without_carriage_return(partial_));
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  partial_.append(bytes);
}

void OutputLineSplitter::finish(const OnLine& on_line) {
  if (partial_.empty()) return;
  // No line feed ends it, so a carriage return at its end stays.
  std::string last;
  last.swap(partial_);
  on_line(last);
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
