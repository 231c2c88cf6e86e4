#include "mcp/server_log.h"

#include <vector>

#include "mcp/log_levels.h"
#include "util/json_scan.h"

namespace md::mcp {

std::string truncation_mark(std::size_t dropped) {
  return "\u2026 [truncated " + std::to_string(dropped) + " bytes]";
}

ordered_json to_json(const McpLogEntry& entry) {
  ordered_json out;
  out["timestamp"] = entry.timestamp;
  out["level"] = entry.level;
  out["message"] = entry.message;
  if (entry.project_path) out["project_path"] = *entry.project_path;
  if (entry.connection_id) out["connection_id"] = *entry.connection_id;
  if (entry.server_name) out["server_name"] = *entry.server_name;
  return out;
}

McpLogEntry plain_log_entry(std::string_view trimmed, std::string timestamp,
                            const std::optional<std::string>& project_path) {
  LogLevel level = classify_log_level(trimmed);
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
  McpLogEntry entry{"", "info", "", project_path};
  for (const JsonMember& member : *members) {  // a repeated key: its last value, as the reader keeps
    std::string* field = member.key == "message"     ? &entry.message
                         : member.key == "level"     ? &entry.level
                         : member.key == "timestamp" ? &entry.timestamp
                                                     : nullptr;
    if (!field) continue;
    if (member.value.front() != '"') {  // not a string
      *field = field == &entry.level ? "info" : "";
      continue;
    }
    auto text = plain_json_string(member.value);
    if (!text) return std::nullopt;
    field->assign(*text);
  }
  return entry;
}

void append_log_entry(const SharedLogList& logs, McpLogEntry entry) {
  logs->with([&](McpLogList& list) {
    list.entries.push_back(std::move(entry));
    ++list.appended;
    if (list.entries.size() > kMaxLogEntries) list.entries.pop_front();
  });
}

ordered_json get_logs(const SharedLogList& logs, std::uint64_t since_index) {
  std::vector<McpLogEntry> slice;
  std::uint64_t position = logs->with([&](McpLogList& list) {
    std::uint64_t first = list.appended - list.entries.size();
    std::uint64_t skip = since_index > first ? since_index - first : 0;
    if (skip < list.entries.size()) slice.assign(list.entries.begin() + static_cast<std::ptrdiff_t>(skip), list.entries.end());
    return list.appended;
  });
  ordered_json entries = ordered_json::array();
  for (const McpLogEntry& entry : slice) entries.push_back(to_json(entry));
  return ordered_json::array({std::move(entries), position});
}

void clear_logs(const SharedLogList& logs) {
  logs->with([](McpLogList& list) {
    list.entries.clear();
    list.appended = 0;
  });
}

}  // namespace md::mcp
