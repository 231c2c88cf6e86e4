#include "mcp/log_lines.h"

#include <cstdio>
#include <string>

#include "util/text.h"

namespace md::mcp {
namespace {

void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_out(std::string_view line) { write_line(stdout, line); }
void log_err(std::string_view line) { write_line(stderr, line); }

std::string debug_optional(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(*text) + ")" : "None";
}

std::string debug_texts(const std::vector<std::string>& texts) { return debug_list(texts); }

}  // namespace md::mcp
