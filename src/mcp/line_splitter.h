#pragma once
// Splits a byte stream that arrives in chunks into lines at each line feed. A line that crosses
// chunks stays one line. At most `max_line` bytes of a line are kept: the rest is counted and
// dropped, so the bytes held between chunks stay bounded. A long line's buffer is given back once
// the line is out.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace md::mcp {

// What becomes of the head of a line past the limit once `on_overflow` has seen it.
enum class OverlongHead { kept, released };

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = std::numeric_limits<std::size_t>::max(),
                        OverlongHead overlong = OverlongHead::kept)
      : max_line_(max_line), overlong_(overlong) {}

  // Calls `on_line(kept, dropped)` (or `on_line(kept)`) with each complete line (without its
  // line feed) and the number of its bytes past the limit, and `on_overflow(head)` once for a
  // line as soon as it passes the limit, with its first `max_line` bytes. With
  // OverlongHead::released that head is let go at once and the line comes out empty.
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
        clear_partial();
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& on_line) {
    feed(bytes, on_line, [](std::string_view) {});
  }

  // At the end of the stream: the bytes after the last line feed, when there are any.
  template <class OnLine>
  void finish(OnLine&& on_line) {
    if (!partial_.empty() || dropped_ > 0) emit(on_line, std::string_view(partial_), dropped_);
    clear_partial();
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
    std::size_t room = dropped_ > 0 ? 0 : max_line_ - partial_.size();
    if (piece.size() <= room) {
      grow_for(piece.size());
      partial_.append(piece);
      return;
    }
    const bool first = dropped_ == 0;
    partial_.append(piece.substr(0, room));
    dropped_ += piece.size() - room;
    if (!first) return;
    on_overflow(std::string_view(partial_));
    if (overlong_ == OverlongHead::released) std::string().swap(partial_);
  }

  // Doubles the buffer as a string would, but never past the limit: a line within it holds at
  // most the limit.
  void grow_for(std::size_t more) {
    const std::size_t needed = partial_.size() + more;
    if (needed <= partial_.capacity()) return;
    partial_.reserve(std::max(needed, std::min(2 * partial_.capacity(), max_line_)));
  }

  // Lines up to this size keep their buffer for the next one.
  static constexpr std::size_t kKeptCapacity = 4 * 1024 * 1024;

  void clear_partial() {
    if (partial_.capacity() > kKeptCapacity) {
      std::string().swap(partial_);
    } else {
      partial_.clear();
    }
    dropped_ = 0;
  }

  std::size_t max_line_;
  OverlongHead overlong_;
  std::string partial_;
  std::size_t dropped_ = 0;
};

}  // namespace md::mcp
