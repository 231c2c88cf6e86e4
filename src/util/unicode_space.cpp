/*
 * Trims ASCII and wider Unicode white space from a view without copying. Each helper returns the
 * byte length of one space at its end of the text, or 0, and the public functions remove that many
 * bytes until they get 0. The result points into the caller's text.
 */
#include "util/unicode_space.h"

#include <array>

namespace md {
namespace {

// The White_Space characters outside ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
    "\xE2\x81\x9F", "\xE3\x80\x80"};

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <class Match>
std::size_t wide_space_length(Match&& match) {
  for (std::string_view s : kWideSpaces) {
    if (match(s)) return s.size();
  }
  return 0;
}

std::size_t leading_space(std::string_view text) {
  if (text.empty()) return 0;
  if (is_ascii_space(text.front())) return 1;
  // Any other ASCII byte cannot start a wide space, so ordinary text skips the list search.
  if (static_cast<unsigned char>(text.front()) < 0x80) return 0;
  return wide_space_length([&](std::string_view s) { return text.substr(0, s.size()) == s; });
}

std::size_t trailing_space(std::string_view text) {
  if (text.empty()) return 0;
  if (is_ascii_space(text.back())) return 1;
  if (static_cast<unsigned char>(text.back()) < 0x80) return 0;
  // Comparing from the end is sound in valid UTF-8: every listed sequence begins with a lead byte,
  // so a match cannot start inside another character.
  return wide_space_length([&](std::string_view s) {
    return text.size() >= s.size() && text.substr(text.size() - s.size()) == s;
  });
}

}  // namespace

std::string_view trim_unicode_space_end(std::string_view text) {
  while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  return trim_unicode_space_end(text);
}

}  // namespace md
