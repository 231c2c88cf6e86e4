#include "mcp/sse_parser.h"

#include <string_view>

#include "util/text.h"

namespace md::mcp {
namespace {

// Length of the Unicode white-space character at the start of `text`, 0 when there is none.
std::size_t space_at_front(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char c = text[0];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto has = [&](std::string_view bytes) { return starts_with(text, bytes); };
  if (has("\xC2\x85") || has("\xC2\xA0")) return 2;
  if (has("\xE1\x9A\x80") || has("\xE2\x80\xA8") || has("\xE2\x80\xA9") || has("\xE2\x80\xAF") ||
      has("\xE2\x81\x9F") || has("\xE3\x80\x80")) {
    return 3;
  }
  if (text.size() >= 3 && has("\xE2\x80") && (unsigned char)text[2] >= 0x80 && (unsigned char)text[2] <= 0x8A) return 3;
  return 0;
}

// Length of the Unicode white-space character at the end of `text`, 0 when there is none.
std::size_t space_at_back(std::string_view text) {
  if (text.empty()) return 0;
  for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
    std::string_view tail = text.substr(text.size() - len);
    if (space_at_front(tail) == len) return len;
  }
  return 0;
}

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_at_front(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

// The event of one block of lines, when it yields one.
bool read_block(const std::vector<std::string_view>& lines, SseEvent& out) {
  std::string name;
  std::vector<std::string> data;
  for (std::string_view raw : lines) {
    std::string_view line = trim_unicode_space(raw);
    if (line.empty() || line.front() == ':') continue;
    if (starts_with(line, "event:")) {
      name = std::string(trim_unicode_space(line.substr(6)));
    } else if (starts_with(line, "data:")) {
      data.emplace_back(trim_unicode_space(line.substr(5)));
    }
  }
  if (data.empty() && name.empty()) return false;
  out.event = name.empty() ? "message" : name;
  out.data = join(data, "\n");
  return true;
}

}  // namespace

std::vector<SseEvent> parse_sse_events(std::string& buffer) {
  std::vector<SseEvent> events;
  std::string_view text(buffer);
  std::size_t consumed = 0;  // end of the last complete event
  std::size_t pos = 0;
  std::vector<std::string_view> block;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) break;  // an unfinished line
    std::string_view line = text.substr(pos, end - pos);
    // A CR at the very end may be the first half of CR LF; a LF that follows it in the next
    // chunk then reads as one more empty line, which yields nothing.
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    pos = next;
    if (line.empty()) {
      SseEvent event;
      if (read_block(block, event)) events.push_back(std::move(event));
      block.clear();
      consumed = pos;
    } else {
      block.push_back(line);
    }
  }
  buffer.erase(0, consumed);
  return events;
}

}  // namespace md::mcp
