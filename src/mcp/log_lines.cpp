#include "mcp/log_lines.h"

#include <cstdio>
#include <string>

#include "util/text.h"

namespace md::mcp {
std::string debug_optional(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(quoted_excerpt(*text)) + ")" : "None";
}

std::string debug_texts(const std::vector<std::string>& texts) { return debug_list(texts); }

}  // namespace md::mcp
