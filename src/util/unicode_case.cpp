/*
 * Changes the case of UTF-8 text by decoding it to code points, mapping each one and encoding the
 * result again. ASCII is mapped by arithmetic, everything else by binary search in the lower or
 * upper table. Lowercasing also looks at the neighbours of a capital sigma, which is why the whole
 * text is decoded before mapping starts. The decoder and encoder are usable on their own as well.
 */
#include "util/unicode_case.h"

#include <algorithm>

#include "util/text.h"
#include "util/unicode_case_table.h"

namespace md {
namespace {

using detail::CaseMapping;

// Requires a table in ascending order of code_point. lower_bound gives the first entry not below
// `cp`, so equality must still be checked; nullptr means the character has no mapping.
const CaseMapping* find(const CaseMapping* table, std::size_t size, std::uint32_t cp) {
  const CaseMapping* end = table + size;
  const CaseMapping* it =
      std::lower_bound(table, end, cp, [](const CaseMapping& m, std::uint32_t v) { return m.code_point < v; });
  return it != end && it->code_point == cp ? it : nullptr;
}

// Letters and marks for the final-sigma rule: cased letters are approximated by "has a case
// mapping", case-ignorable characters by the apostrophe, the full stop and combining marks.
bool is_cased(std::uint32_t cp) {
  return find(detail::kLowerTable, detail::kLowerTable_size, cp) ||
         find(detail::kUpperTable, detail::kUpperTable_size, cp);
}
bool is_case_ignorable(std::uint32_t cp) {
  return cp == '\'' || cp == '.' || cp == ':' || cp == 0x2019 || (cp >= 0x300 && cp <= 0x36F);
}

bool sigma_is_final(const std::vector<std::uint32_t>& cps, std::size_t i) {
  // Preceded by a cased letter (skipping ignorables), and not followed by one.
  bool before = false;
  // Testing before decrementing lets the unsigned index stop at 0 without wrapping; for i = 0 the
  // loop does not run and the sigma is not final.
  for (std::size_t k = i; k-- > 0;) {
    if (is_case_ignorable(cps[k])) continue;
    before = is_cased(cps[k]);
    break;
  }
  if (!before) return false;
  for (std::size_t k = i + 1; k < cps.size(); ++k) {
    if (is_case_ignorable(cps[k])) continue;
    // The first character that is not ignorable decides. In "ΑΣ." the full stop is skipped and the
    // end is reached, so the sigma is final; in "ΑΣ.Α" a cased letter follows, so it is not.
    return !is_cased(cps[k]);
  }
  return true;
}

std::string map_text(std::string_view text, const CaseMapping* table, std::size_t size, bool lower) {
  std::vector<std::uint32_t> cps = utf8_decode(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    std::uint32_t cp = cps[i];
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      out += c;
      continue;
    }
    // Must precede the table lookup, since the table maps a code point without knowing its
    // position. U+03C2 is the final form.
    if (lower && cp == 0x3A3 && sigma_is_final(cps, i)) {
      utf8_append(out, 0x3C2);
      continue;
    }
    const CaseMapping* m = find(table, size, cp);
    if (!m) {
      utf8_append(out, cp);
      continue;
    }
    for (std::uint32_t mapped : m->mapped) {
      // One character can become up to three; zeros are padding. An entry holding 0x53, 0x53, 0
      // would append "SS".
      if (mapped) utf8_append(out, mapped);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> utf8_decode(std::string_view text) {
  // Repairing first is what allows the loop below to trust the lead byte and read the following
  // bytes without bounds checks.
  std::string valid = utf8_lossy(text);
  std::vector<std::uint32_t> out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    unsigned char b = static_cast<unsigned char>(valid[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b < 0xE0) {
      cp = b & 0x1F;
      len = 2;
    } else if (b < 0xF0) {
      cp = b & 0x0F;
      len = 3;
    } else {
      cp = b & 0x07;
      len = 4;
    }
    // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Expects a code point up to 0x10FFFF and does not check it. The limits 0x80, 0x800 and 0x10000
// select the shortest encoding.
void utf8_append(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string unicode_lower(std::string_view text) {
  return map_text(text, detail::kLowerTable, detail::kLowerTable_size, true);
}

std::string unicode_upper(std::string_view text) {
  return map_text(text, detail::kUpperTable, detail::kUpperTable_size, false);
}

}  // namespace md
