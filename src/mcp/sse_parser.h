#pragma once
// Event-stream text to event records.
#include <string>
#include <vector>

namespace md::mcp {

struct SseEvent {
  std::string event;  // "message" when the event names none
  std::string data;   // the data lines joined by LF
};

// Takes every complete event out of the front of `buffer` and leaves the incomplete rest for the
// next chunk. Lines end with LF, CR LF or CR; an empty line ends an event. Lines and values are
// trimmed of white space; only "event:" and "data:" lines count, other lines and comments do not.
std::vector<SseEvent> parse_sse_events(std::string& buffer);

}  // namespace md::mcp
