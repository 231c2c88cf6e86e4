#pragma once
// Splits a byte stream that arrives in chunks into lines at each line feed. A line that crosses
// chunks stays one line. At most `max_line` bytes of a line are kept: the rest is counted and
// dropped, so the bytes held between chunks stay bounded.
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace md::mcp {

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = std::numeric_limits<std::size_t>::max()) : max_line_(max_line) {}

  // Calls `on_line(kept, dropped)` (or `on_line(kept)`) with each complete line (without its
  // line feed) and the number of its bytes past the limit, and `on_overflow()` once for a line as
  // soon as it passes the limit.
  template <class OnLine, class OnOverflow>
  void feed(std::string_view bytes, OnLine&& on_line, OnOverflow&& on_overflow) {
    std::size_t start = 0;
    while (start <= bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      std::string_view piece = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (end != std::string_view::npos && partial_.empty() && dropped_ == 0 && piece.size() <= max_line_) {
        emit(on_line, piece, 0);  // the common case: no copy
      } else {
        keep(piece, on_overflow);
        if (end == std::string_view::npos) break;
        emit(on_line, std::string_view(partial_), dropped_);
        partial_.clear();
        dropped_ = 0;
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& on_line) {
    feed(bytes, on_line, [] {});
  }

  // At the end of the stream: the bytes after the last line feed, when there are any.
  template <class OnLine>
  void finish(OnLine&& on_line) {
    if (!partial_.empty() || dropped_ > 0) emit(on_line, std::string_view(partial_), dropped_);
    partial_.clear();
    dropped_ = 0;
  }

 private:
  template <class OnLine>
  static void emit(OnLine& on_line, std::string_view line, std::size_t dropped) {
    if constexpr (std::is_invocable_v<OnLine&, std::string_view, std::size_t>) {
      on_line(line, dropped);
    } else {
      on_line(line);
    }
  }

  template <class OnOverflow>
  void keep(std::string_view piece, OnOverflow& on_overflow) {
    std::size_t room = max_line_ - partial_.size();
    if (piece.size() <= room) {
      partial_.append(piece);
      return;
    }
    partial_.append(piece.substr(0, room));
    if (dropped_ == 0) on_overflow();
    dropped_ += piece.size() - room;
  }

  std::size_t max_line_;
  std::string partial_;
  std::size_t dropped_ = 0;
};

}  // namespace md::mcp
