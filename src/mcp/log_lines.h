#pragma once
// The MCP client's plain log lines: one line per call, flushed at once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace md::mcp {

void log_out(std::string_view line);  // standard output
void log_err(std::string_view line);  // standard error

// Debug forms in log lines: Some("text") or None; ["a", "b"].
std::string debug_optional(const std::optional<std::string>& text);
std::string debug_texts(const std::vector<std::string>& texts);

}  // namespace md::mcp
