#include "mcp/log_levels.h"

#include <array>

#include "util/text.h"
#include "util/unicode_case.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (starts_with(text, prefix)) return true;
  }
  return false;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (contains(text, word)) return true;
  }
  return false;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

LogLevel classify_log_level(std::string_view trimmed) {
  // ASCII text lower-cases alike under both rules; the full mapping is for the rest.
  const std::string lower = is_ascii(trimmed) ? ascii_lower(trimmed) : unicode_lower(trimmed);
  if (starts_with_any(lower, {"error:", "[error]", "err:"})) return {"error", true};
  if (starts_with_any(lower, {"warn:", "warning:", "[warn]", "[warning]"})) return {"warn", true};
  if (starts_with_any(lower, {"debug:", "[debug]"})) return {"debug", true};
  if (starts_with_any(lower, {"info:", "[info]"})) return {"info", true};
  if (contains_any(lower, {"error", "exception", "failed", "cannot", "unable to", "fatal"})) return {"error", false};
  if (contains_any(lower, {"warning", "deprecated", "caution"})) return {"warn", false};
  if (starts_with(trimmed, "at ") || contains(lower, "stack trace")) return {"error", false};
  return {"info", false};
}

std::string strip_level_prefix(std::string_view line) {
  static constexpr std::array<std::string_view, 33> kPrefixes = {
      "error:",    "Error:",    "ERROR:",    "[error]",   "[Error]",   "[ERROR]", "err:",    "Err:",    "ERR:",
      "warn:",     "Warn:",     "WARN:",     "warning:",  "Warning:",  "WARNING:", "[warn]", "[Warn]",  "[WARN]",
      "[warning]", "[Warning]", "[WARNING]", "debug:",    "Debug:",    "DEBUG:",  "[debug]", "[Debug]", "[DEBUG]",
      "info:",     "Info:",     "INFO:",     "[info]",    "[Info]",    "[INFO]"};
  for (std::string_view prefix : kPrefixes) {
    if (starts_with(line, prefix)) return std::string(trim_unicode_space(line.substr(prefix.size())));
  }
  return std::string(line);
}

}  // namespace md::mcp
