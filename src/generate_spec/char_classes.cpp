/*
 * Answers character class questions by binary search in range tables and maps the case of single
 * code points. ASCII case is computed directly; other code points pass through the string case
 * mapping as UTF-8, and the first resulting code point is kept.
 */
#include "generate_spec/char_classes.h"

#include <algorithm>
#include <string>

#include "generate_spec/char_classes_table.h"
#include "util/unicode_case.h"

namespace md::generate_spec {
namespace {

using detail::CodePointRange;

// Needs ranges sorted by `first` and not overlapping. With 65-90 and 97-122, 70 lands on the first
// range and matches, 95 lies past its end, and 50 precedes the table.
bool in_ranges(const CodePointRange* table, std::size_t size, std::uint32_t cp) {
  const CodePointRange* end = table + size;
  const CodePointRange* it =
      std::upper_bound(table, end, cp, [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
  return it != table && cp <= (it - 1)->last;
}

// A full mapping may be longer than one character: upper-casing "ß" gives "SS", of which "S" is
// returned.
std::uint32_t first_of(const std::string& mapped, std::uint32_t fallback) {
  auto cps = utf8_decode(mapped);
  return cps.empty() ? fallback : cps.front();
}

std::string encode(std::uint32_t cp) {
  std::string out;
  utf8_append(out, cp);
  return out;
}

}  // namespace

bool is_alphabetic(std::uint32_t cp) {
  return in_ranges(detail::kAlphabeticRanges, detail::kAlphabeticRanges_size, cp);
}

bool is_numeric(std::uint32_t cp) { return in_ranges(detail::kNumericRanges, detail::kNumericRanges_size, cp); }

bool is_uppercase(std::uint32_t cp) {
  return in_ranges(detail::kUppercaseRanges, detail::kUppercaseRanges_size, cp);
}

bool is_alphanumeric(std::uint32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }

std::uint32_t upper_first(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
  return first_of(unicode_upper(encode(cp)), cp);
}

std::uint32_t lower_first(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  return first_of(unicode_lower(encode(cp)), cp);
}

}  // namespace md::generate_spec
