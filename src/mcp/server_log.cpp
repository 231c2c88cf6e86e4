/*
 * Turns lines of servers' error streams into log entries and keeps them in one shared list. A
 * plain line gets its level from the classifier; a structured record is read by a scan of its text
 * or from parsed JSON, and both ways use the same defaults. The list counts the entries appended
 * since the last clear, so a caller can pass the position that get_logs_text returned back to it
 * and receive just the newer entries.
 */
#include "mcp/server_log.h"

#include <algorithm>
#include <vector>

#include "mcp/log_levels.h"
#include "platform/memory.h"
#include "util/json_scan.h"

namespace md::mcp {
namespace {

// A cleared log that held this much hands its memory back to the system.
constexpr std::size_t kReleasedLogBytes = 1024 * 1024;

}  // namespace

std::string truncation_mark(std::size_t dropped) {
  return "\u2026 [truncated " + std::to_string(dropped) + " bytes]";
}

McpLogEntry plain_log_entry(std::string_view trimmed, std::string timestamp,
                            const std::optional<std::string>& project_path) {
  LogLevel level = classify_log_level(trimmed);
  // The prefix is stripped only when it decided the level; a level found another way leaves the
  // message whole.
  std::string message = level.from_prefix ? strip_level_prefix(trimmed) : std::string(trimmed);
  return McpLogEntry{std::move(timestamp), std::move(level.level), std::move(message), project_path};
}

std::string structured_message(const json& record) {
  if (!record.is_object()) return "";
  auto it = record.find("message");
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

McpLogEntry structured_log_entry(const json& record, const std::optional<std::string>& project_path) {
  auto text_at = [&](const char* key) -> std::optional<std::string> {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  return McpLogEntry{text_at("timestamp").value_or(""), text_at("level").value_or("info"),
                     structured_message(record), project_path};
}

std::optional<McpLogEntry> plain_structured_entry(std::string_view record_text,
                                                  const std::optional<std::string>& project_path) {
  auto members = scan_json_object(record_text);
  if (!members) return std::nullopt;
  // These defaults must match those of structured_log_entry, or the same record would log
  // differently depending on the path taken.
  McpLogEntry entry{"", "info", "", project_path};
  for (const JsonMember& member : *members) {  // a repeated key: its last value, as the reader keeps
    std::string* field = member.key == "message"     ? &entry.message
                         : member.key == "level"     ? &entry.level
                         : member.key == "timestamp" ? &entry.timestamp
                                                     : nullptr;
    if (!field) continue;
    // A value that is not a string resets the field instead of being skipped, because the last
    // value of a repeated key counts: "level":"error" followed by "level":5 ends as "info".
    if (member.value.front() != '"') {  // not a string
      *field = field == &entry.level ? "info" : "";
      continue;
    }
    auto text = plain_json_string(member.value);
    // One text that cannot be taken as it stands gives up the whole record, even when other fields
    // are already filled.
    if (!text) return std::nullopt;
    field->assign(*text);
  }
  return entry;
}

void append_log_entry(const SharedLogList& logs, McpLogEntry entry) {
  logs->with([&](McpLogList& list) {
    list.entries.push_back(std::move(entry));
    // The count is not lowered when the oldest entry goes, so appended minus the list's size is
    // the position of the oldest kept entry: after 1200 appends 1000 entries remain, and the
    // oldest is at 200.
    ++list.appended;
    if (list.entries.size() > kMaxLogEntries) list.entries.pop_front();
  });
}

namespace {

void append_member(std::string& out, std::string_view key, std::string_view text) {
  out += '"';
  out += key;
  out += "\":";
  append_json_string(out, text);
}

// The length of what append_member writes, and of a comma before it.
std::size_t member_size(std::string_view key, std::string_view text) { return 1 + key.size() + 3 + json_string_size(text); }

// The length of an entry's text, and of a comma after it: the answer is written into room made
// once, never moved.
std::size_t text_size(const McpLogEntry& entry) {
  // The 3 covers the two braces and the comma after the entry. Since member_size also counts a
  // comma before the first member, which has none, the sum is one byte high.
  std::size_t size = 3 + member_size("timestamp", entry.timestamp) + member_size("level", entry.level) +
                     member_size("message", entry.message);
  if (entry.project_path) size += member_size("project_path", *entry.project_path);
  if (entry.connection_id) size += member_size("connection_id", *entry.connection_id);
  if (entry.server_name) size += member_size("server_name", *entry.server_name);
  return size;
}

}  // namespace

std::string get_logs_text(const SharedLogList& logs, std::uint64_t since_index) {
  std::string out;
  logs->with([&](McpLogList& list) {
    std::uint64_t first = list.appended - list.entries.size();
    // The comparison keeps the unsigned subtraction from wrapping. With first at 200 and 1000
    // entries kept, index 1150 skips 950 and gives the last 50, while index 100 skips none.
    std::uint64_t skip = since_index > first ? since_index - first : 0;
    auto begin = list.entries.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(skip, list.entries.size()));
    // Room for the outer brackets and comma, 5 bytes, and for the position, at most 20 digits.
    std::size_t size = 32;
    for (auto it = begin; it != list.entries.end(); ++it) size += text_size(*it);
    out.reserve(size);
    out += "[[";
    for (auto it = begin; it != list.entries.end(); ++it) {
      if (it != begin) out += ',';
      append_member(out += '{', "timestamp", it->timestamp);
      append_member(out += ',', "level", it->level);
      append_member(out += ',', "message", it->message);
      if (it->project_path) append_member(out += ',', "project_path", *it->project_path);
      if (it->connection_id) append_member(out += ',', "connection_id", *it->connection_id);
      if (it->server_name) append_member(out += ',', "server_name", *it->server_name);
      out += '}';
    }
    out += "],";
    out += std::to_string(list.appended);
    out += ']';
  });
  return out;
}

void clear_logs(const SharedLogList& logs) {
  std::deque<McpLogEntry> cleared;
  logs->with([&](McpLogList& list) {
    // Only the swap happens under the lock; freeing up to 1000 entries would hold up the threads
    // that append.
    cleared.swap(list.entries);
    list.appended = 0;
  });
  std::size_t bytes = 0;
  for (const McpLogEntry& entry : cleared) bytes += entry.message.size();
  // The entries must be destroyed before the release below, since memory still in use cannot be
  // handed back.
  cleared = std::deque<McpLogEntry>();
  // The lines were kept in the heaps of the threads that read them: their pages go back too.
  if (bytes >= kReleasedLogBytes) platform::release_free_memory();
}

}  // namespace md::mcp
