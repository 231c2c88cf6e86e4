/*
 * Reads and writes whole files as raw bytes, turning a stream failure into a Failure with the
 * system's message.
 */
#include "generate_spec/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace md::generate_spec {
namespace {

Failure system_failure() { return fail(errno != 0 ? std::strerror(errno) : "input/output error"); }

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return system_failure();
  std::string text;
  char buffer[8192];
  // The last read falls short and fails, yet its bytes count: 10000 come as 8192, then 1808.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return system_failure();
  return text;
}

Result<void> write_text_file(const std::filesystem::path& path, std::string_view text) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return system_failure();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a write error, such as a full disk, shows in the check below.
  out.close();
  if (!out) return system_failure();
  return {};
}

}  // namespace md::generate_spec
