#pragma once
// Event-stream text to event records, read incrementally as the chunks come.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace md::mcp {

struct SseEvent {
  std::string event;  // "message" when the event names none
  std::string data;   // the data lines joined by LF
};

// Lines end with LF, CR LF or CR; an empty line ends an event. Lines and values are trimmed of
// white space; only "event:" and "data:" lines count, other lines and comments do not. Each byte
// fed is looked at once to find the line ends and once more when its line is read.
class SseParser {
 public:
  // Asked before a buffer of the parser grows, with the bytes its buffers then hold; false
  // refuses: the parser drops what it holds and stops.
  using HoldCheck = std::function<bool(std::size_t bytes)>;

  // An event longer than `max_event_bytes` is dropped whole, with a log line.
  explicit SseParser(std::size_t max_event_bytes, HoldCheck may_hold = nullptr);

  // The events that `text` completes, in stream order; the unfinished rest is kept.
  std::vector<SseEvent> feed(std::string_view text);
  // The memory kept of the event being read (its unfinished line included).
  std::size_t buffered_bytes() const { return line_.capacity() + name_.capacity() + data_.capacity(); }
  // The hold check has refused: nothing more is read.
  bool refused() const { return refused_; }

 private:
  void take_line(std::string_view line, std::vector<SseEvent>& out);
  void take_gathered_line(std::vector<SseEvent>& out);  // the line kept in line_
  void grow(std::size_t bytes);
  // Appends unless the hold check refuses the room it takes.
  bool append(std::string& buffer, std::string_view text);
  void drop_buffers();

  std::size_t max_event_bytes_;
  std::string line_;       // the start of a line whose end has not come
  bool in_line_ = false;   // such a line has begun (its text may have been dropped)
  bool after_cr_ = false;  // the last byte was a CR, so a LF that comes next ends nothing
  std::string name_;
  std::string data_;
  bool has_data_ = false;
  std::size_t event_bytes_ = 0;  // of the event being read, its unfinished line included
  bool dropping_ = false;        // the event being read has grown past the limit
  HoldCheck may_hold_;
  bool refused_ = false;
};

}  // namespace md::mcp
