/*
 * Builds the client's log text in stages: a value or line is first shortened or redacted, then
 * passed through terminal_safe, and only then handed to the held output. Sent lines are logged as
 * excerpts and received lines at full length.
 */
#include "mcp/log_lines.h"

#include <cstdio>
#include <string>

#include "util/redaction.h"
#include "util/text.h"

namespace md::mcp {
std::string debug_optional(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(quoted_excerpt(*text)) + ")" : "None";
}

std::string debug_texts(const std::vector<std::string>& texts) { return debug_list(texts); }

void log_tx_line(std::string_view line, std::string_view method, const json* params) {
  std::string text = printable_excerpt(line);
  if (line.size() > kMaxQuotedBytes && !method.empty()) {
    text += " (method \"" + quoted_excerpt(method) + "\"";
    if (params && params->is_object()) {
      auto name = params->find("name");
      // The type is checked first because get_ref throws when the value is not a string.
      if (name != params->end() && name->is_string()) text += ", name \"" + quoted_excerpt(name->get_ref<const std::string&>()) + "\"";
    }
    text += ")";
  }
  std::string shown;
  log_out_held("[MCP TX] ", terminal_safe(text, shown));
}

void log_rx_line(std::string_view line) {
  std::string redacted, shown;
  log_out_held("[MCP RX] ", terminal_safe(printable_text(line, redacted), shown));
}

}  // namespace md::mcp
