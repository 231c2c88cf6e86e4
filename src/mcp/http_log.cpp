/*
 * Writes each log line with its newline and flushes it, and shortens URLs for such lines.
 */
#include "mcp/http_log.h"

#include <cstdio>

namespace md::mcp {

void log_line(std::string_view line) {
  std::fprintf(stdout, "%.*s\n", int(line.size()), line.data());
  std::fflush(stdout);
}

void log_error_line(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  std::fflush(stderr);
}

// Without either mark, npos keeps the whole text.
std::string url_for_log(std::string_view url) { return std::string(url.substr(0, url.find_first_of("?#"))); }

}  // namespace md::mcp
