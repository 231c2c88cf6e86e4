#include "util/log_lines.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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

namespace {

// Whether any byte of the word is below 0x20, 0x7F or 0xC2 (the lead byte of U+0080-U+00BF).
bool may_hold_control(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero = [&](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  bool below_space = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  return below_space || has_zero(word ^ (kOnes * 0x7F)) || has_zero(word ^ (kOnes * 0xC2));
}

// Length of the leading run that holds no control character to escape (tabs end it too).
std::size_t plain_terminal_run(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (may_hold_control(word)) break;
  }
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == 0xC2) break;
  }
  return i;
}

void append_escape(std::string& out, const char* form, unsigned code) {
  static const char kHex[] = "0123456789abcdef";
  out += form;
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

}  // namespace

std::string_view terminal_safe(std::string_view text, std::string& storage) {
  std::size_t start = plain_terminal_run(text);
  if (start == text.size()) return text;
  storage.assign(text.substr(0, start));
  for (std::size_t i = start; i < text.size();) {
    std::size_t run = plain_terminal_run(text.substr(i));
    storage.append(text.substr(i, run));
    i += run;
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\t') {
      storage += '\t';
      i += 1;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      append_escape(storage, "\\u00", next);
      i += 2;
    } else if (c == 0xC2) {
      storage += static_cast<char>(c);
      i += 1;
    } else {
      append_escape(storage, "\\x", c);
      i += 1;
    }
  }
  return storage;
}

std::string terminal_safe(std::string_view text) {
  std::string storage;
  std::string_view shown = terminal_safe(text, storage);
  return shown.data() == storage.data() ? std::move(storage) : std::string(shown);
}

std::string url_without_query(std::string_view url) {
  return terminal_safe(quoted_excerpt(url.substr(0, url.find_first_of("?#"))));
}

}  // namespace md
