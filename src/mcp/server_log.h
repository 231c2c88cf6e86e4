#pragma once
// The one server log of every stdio connection: entries from the servers' error streams, the
// newest 1000 kept, addressed by running positions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/connection_records.h"
#include "util/json.h"

namespace md::mcp {

inline constexpr std::size_t kMaxLogEntries = 1000;
// Bytes of one error-stream line that are kept; the rest is dropped and the line marked.
inline constexpr std::size_t kMaxLogLineBytes = 64 * 1024;

// The mark after a line cut at kMaxLogLineBytes: "… [truncated N bytes]".
std::string truncation_mark(std::size_t dropped);

// A plain line (trimmed): level and message from the classifier, and the time of reading.
McpLogEntry plain_log_entry(std::string_view trimmed, std::string timestamp,
                            const std::optional<std::string>& project_path);
// The record of a "ZANDOR_LOG::" line: its own timestamp, level ("info" when it has none) and
// message, unchanged.
McpLogEntry structured_log_entry(const json& record, const std::optional<std::string>& project_path);
// The same entry read from the record's text without building the record, when its members
// read as they are (no escapes in its texts); nullopt otherwise, also for text that is no record.
std::optional<McpLogEntry> plain_structured_entry(std::string_view record_text,
                                                  const std::optional<std::string>& project_path);
// The message of a structured record: the string at "message", else empty.
std::string structured_message(const json& record);

// Appends under the log's lock and drops the oldest entry past the cap.
void append_log_entry(const SharedLogList& logs, McpLogEntry entry);

// [entries from position `since_index` on, the running position] as compact JSON text, written
// straight from the log under its lock, so that the text is the one copy of the entries. An index
// below the oldest kept entry gives every kept entry; one at or past the position gives none.
std::string get_logs_text(const SharedLogList& logs, std::uint64_t since_index);
// Empties the log; positions count from 0 again. The memory of a large log goes back to the system.
void clear_logs(const SharedLogList& logs);

}  // namespace md::mcp
