#include "util/log_lines.h"

#include <cstdio>
#include <mutex>

#include "util/text.h"

namespace md {
namespace {

constexpr std::size_t kHeldBytes = 64 * 1024;

// The held lines of standard output; every line of standard output passes here, so they keep
// their order.
struct HeldOut {
  std::mutex mutex;
  std::string lines;

  void write_held() {  // under mutex
    if (lines.empty()) return;
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    lines.clear();
  }
};

HeldOut& held_out() {
  static HeldOut* held = new HeldOut();  // never destroyed: threads may log while the process exits
  return *held;
}

}  // namespace

void log_out(std::string_view line) {
  HeldOut& held = held_out();
  std::lock_guard lock(held.mutex);
  held.lines.append(line);
  held.lines += '\n';
  held.write_held();
  std::fflush(stdout);
}

void log_err(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void log_out_held(std::string_view prefix, std::string_view text) {
  HeldOut& held = held_out();
  std::lock_guard lock(held.mutex);
  if (held.lines.size() + prefix.size() + text.size() < kHeldBytes) {
    held.lines.append(prefix);
    held.lines.append(text);
    held.lines += '\n';
    return;
  }
  held.write_held();  // a long line is written from where it is, not copied
  std::fwrite(prefix.data(), 1, prefix.size(), stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void flush_log_out() {
  HeldOut& held = held_out();
  std::lock_guard lock(held.mutex);
  if (held.lines.empty()) return;
  held.write_held();
  std::fflush(stdout);
}

std::string url_without_query(std::string_view url) { return quoted_excerpt(url.substr(0, url.find_first_of("?#"))); }

}  // namespace md
