#pragma once
// The MCP client's plain log lines: one line per call, flushed at once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/log_lines.h"

namespace md::mcp {

// Debug forms in log lines: Some("text") (its first bytes) or None; ["a", "b"].
std::string debug_optional(const std::optional<std::string>& text);
std::string debug_texts(const std::vector<std::string>& texts);

// The "[MCP TX]" line of a message sent to a server, held until the next flush: its first bytes,
// credentials redacted; when it is cut, the method and the name its params give (a tool's or a
// prompt's) follow, so that a long call still says what it is.
void log_tx_line(std::string_view line, std::string_view method = {}, const json* params = nullptr);
// The "[MCP RX]" line of a line a server wrote, held until the next flush: the whole line,
// credentials redacted.
void log_rx_line(std::string_view line);

}  // namespace md::mcp
