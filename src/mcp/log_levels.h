#pragma once
// The level of a plain line of a server's error stream, from its prefix or its words.
#include <string>
#include <string_view>

namespace md::mcp {

struct LogLevel {
  std::string level;        // "error", "warn", "info" or "debug"
  bool from_prefix = false;  // a level prefix decided it
};

// Takes the trimmed line.
LogLevel classify_log_level(std::string_view trimmed);

// The line without the first of its 33 level prefixes (compared with letter case), the rest
// trimmed; the line unchanged when none matches.
std::string strip_level_prefix(std::string_view line);

}  // namespace md::mcp
