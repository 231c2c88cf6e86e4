#include "util/log_lines.h"

#include <cstdio>

namespace md {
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

std::string url_without_query(std::string_view url) { return std::string(url.substr(0, url.find_first_of("?#"))); }

}  // namespace md
