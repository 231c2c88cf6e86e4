#include "mcp/sse_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "util/log_lines.h"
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

}  // namespace

SseParser::SseParser(std::size_t max_event_bytes, HoldCheck may_hold)
    : max_event_bytes_(max_event_bytes), may_hold_(std::move(may_hold)) {}

void SseParser::drop_buffers() {  // their memory goes too, not only their text
  line_ = std::string();
  name_ = std::string();
  data_ = std::string();
  has_data_ = false;
}

void SseParser::grow(std::size_t bytes) {
  event_bytes_ += bytes;
  if (dropping_ || event_bytes_ <= max_event_bytes_) return;
  dropping_ = true;
  drop_buffers();
  log_err(fmt::format("[MCP SSE] Dropped an event longer than {} bytes", max_event_bytes_));
}

bool SseParser::append(std::string& buffer, std::string_view text) {
  const std::size_t needed = buffer.size() + text.size();
  if (needed > buffer.capacity()) {
    // Never past the event limit (and the line ends that count in it): an event within it is
    // charged at most that.
    const std::size_t grown = std::max(needed, std::min(2 * buffer.capacity(), max_event_bytes_));
    if (may_hold_ && !may_hold_(buffered_bytes() - buffer.capacity() + grown)) {
      refused_ = true;
      drop_buffers();
      return false;
    }
    buffer.reserve(grown);
  }
  buffer.append(text);
  return true;
}

void SseParser::take_line(std::string_view raw, std::vector<SseEvent>& out) {
  if (raw.empty()) {  // the end of an event
    if (!dropping_ && (has_data_ || !name_.empty())) {
      out.push_back({name_.empty() ? "message" : name_, std::exchange(data_, std::string())});
    }
    name_.clear();
    data_ = std::string();
    has_data_ = false;
    event_bytes_ = 0;
    dropping_ = false;
    return;
  }
  if (dropping_) return;
  std::string_view line = trim_unicode_space(raw);
  if (line.empty() || line.front() == ':') return;
  if (starts_with(line, "event:")) {
    name_ = std::string(trim_unicode_space(line.substr(6)));
  } else if (starts_with(line, "data:")) {
    std::string_view value = trim_unicode_space(line.substr(5));
    if (has_data_ && !append(data_, "\n")) return;
    if (!append(data_, value)) return;
    has_data_ = true;
  }
}

void SseParser::take_gathered_line(std::vector<SseEvent>& out) {
  std::string_view line = trim_unicode_space(line_);
  if (has_data_ || !starts_with(line, "data:")) return take_line(line_, out);
  // The event's first data line becomes its data in place: a long line is not held twice.
  std::string_view value = trim_unicode_space(line.substr(5));
  const std::size_t offset = static_cast<std::size_t>(value.data() - line_.data());
  const std::size_t length = value.size();
  data_ = std::exchange(line_, std::string());
  data_.erase(0, offset);
  data_.resize(length);
  has_data_ = true;
}

std::vector<SseEvent> SseParser::feed(std::string_view text) {
  std::vector<SseEvent> events;
  std::size_t pos = 0;
  if (after_cr_ && !text.empty() && text[0] == '\n') pos = 1;  // the second half of a CR LF
  after_cr_ = false;
  while (pos < text.size() && !refused_) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      grow(text.size() - pos);
      if (!dropping_) append(line_, text.substr(pos));
      in_line_ = true;
      break;
    }
    grow(end - pos + 1);
    std::size_t next = end + 1;
    if (text[end] == '\r') {
      if (next == text.size()) after_cr_ = true;
      else if (text[next] == '\n') ++next;
    }
    if (!in_line_) {
      take_line(text.substr(pos, end - pos), events);
    } else {
      if (!dropping_ && append(line_, text.substr(pos, end - pos))) take_gathered_line(events);
      line_ = std::string();
      in_line_ = false;
    }
    pos = next;
  }
  return events;
}

}  // namespace md::mcp
