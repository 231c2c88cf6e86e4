#pragma once
// The MCP client's plain log lines: one line per call, flushed at once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/log_lines.h"

namespace md::mcp {

// Debug forms in log lines: Some("text") (its first bytes) or None; ["a", "b"].
std::string debug_optional(const std::optional<std::string>& text);
std::string debug_texts(const std::vector<std::string>& texts);

}  // namespace md::mcp
