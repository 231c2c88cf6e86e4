#pragma once
// Splits a byte stream that arrives in chunks into lines at each line feed. A line that crosses
// chunks stays one line; a line may be of any length.
#include <string>
#include <string_view>

namespace md::mcp {

class LineSplitter {
 public:
  // Calls `on_line` with each complete line (without its line feed).
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& on_line) {
    std::size_t start = 0;
    while (true) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string_view::npos) break;
      if (partial_.empty()) {
        on_line(bytes.substr(start, end - start));
      } else {
        partial_.append(bytes.substr(start, end - start));
        on_line(std::string_view(partial_));
        partial_.clear();
      }
      start = end + 1;
    }
    partial_.append(bytes.substr(start));
  }

  // At the end of the stream: the bytes after the last line feed, when there are any.
  template <class OnLine>
  void finish(OnLine&& on_line) {
    if (!partial_.empty()) on_line(std::string_view(partial_));
    partial_.clear();
  }

 private:
  std::string partial_;
};

}  // namespace md::mcp
