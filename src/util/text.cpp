/*
 * Validates, repairs, cuts and converts byte strings without keeping any state between calls. One
 * character checker decides both validity and how many bytes a replacement character stands for.
 * The excerpt functions first cut at a character boundary and only then decode lossily, so a cut
 * does not itself produce replacement characters in valid text. Functions that return a
 * string_view point into the caller's text, which must outlive the result.
 */
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace md {
namespace {

// Length of the valid UTF-8 character starting at `i`, or 0 when the bytes there are invalid.
// `maximal` receives how many bytes form the maximal invalid subpart when invalid.
std::size_t valid_char_length(std::string_view s, std::size_t i, std::size_t* maximal) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  *maximal = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // Only the second byte has a narrower range: it excludes overlong forms (E0, F0), surrogates
  // (ED) and values above U+10FFFF (F4). ED A0 80 therefore fails at its second byte with a
  // maximal part of 1.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // Running out of input counts as invalid, with the bytes accepted so far in `maximal`. For E2
    // 82 followed by "A", that is 2, so the "A" is kept as a character of its own.
    if (i + k >= s.size()) return 0;
    unsigned char b = byte(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    *maximal = k + 1;
  }
  return need + 1;
}

}  // namespace

std::size_t ascii_prefix_length(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads the word without requiring alignment. The mask tests the top bit of all eight
    // bytes at once; after a hit, the byte loop below finds the exact position.
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      i += ascii_prefix_length(bytes.substr(i));
      continue;
    }
    std::size_t n = valid_char_length(bytes, i, &maximal);
    // Zero means invalid, never an empty character, so each pass that continues moves forward.
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    std::size_t n = valid_char_length(bytes, i, &maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // At least 1 even for a stray byte, which guarantees progress. The replacement takes three
      // bytes, so the result can be longer than the input.
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t utf8_complete_prefix(std::string_view bytes) {
  // Look back at most three bytes for the lead byte of an unfinished character.
  std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    // With "a" E2 82, the first step back sees a continuation byte, the second sees E2, which
    // needs 3 bytes but has 2; the result is 1, the length of "a".
    unsigned char b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return len > back ? n - back : n;
  }
  // Reached for empty input or when only continuation bytes were seen: either a finished four-byte
  // character or invalid bytes that more input would not complete.
  return n;
}

std::string quoted_excerpt_of_head(std::string_view start, std::size_t total, std::size_t max_bytes) {
  if (total <= max_bytes) return utf8_lossy(start);
  // The omitted count is measured in original bytes after the cut. With 300 bytes, a limit of 200
  // and a two-byte character starting at offset 199, the head is 199 bytes and the text says 101
  // more.
  std::string_view head = start.substr(0, utf8_complete_prefix(start.substr(0, max_bytes)));
  return utf8_lossy(head) + "\u2026 [" + std::to_string(total - head.size()) + " more bytes]";
}

std::string quoted_excerpt(std::string_view text, std::size_t max_bytes) {
  return quoted_excerpt_of_head(text, text.size(), max_bytes);
}

std::string quoted_excerpt_joined(std::string_view first, const std::vector<std::string>& rest,
                                  std::string_view separator, std::size_t max_bytes) {
  std::string start;
  std::size_t total = 0;
  auto add = [&](std::string_view piece) {
    // The total counts all pieces, even those no longer stored. At most one byte beyond the limit
    // is kept, so memory for the excerpt stays bounded however long the arguments are.
    total += piece.size();
    if (start.size() <= max_bytes) start.append(piece.substr(0, max_bytes + 1 - start.size()));
  };
  add(first);
  for (const std::string& part : rest) {
    add(separator);
    add(part);
  }
  return quoted_excerpt_of_head(start, total, max_bytes);
}

std::string quoted_tail(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return utf8_lossy(text);
  std::size_t start = text.size() - max_bytes;
  // Moves forward past at most three continuation bytes, so the tail may be slightly shorter than
  // the limit. If offset 100 is the second byte of a three-byte character, the tail starts at 102
  // and reports 102 bytes before.
  for (std::size_t back = 0; back < 3 && start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
       ++back) {
    ++start;  // not inside a character
  }
  return "[" + std::to_string(start) + " bytes before] \u2026" + utf8_lossy(text.substr(start));
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  // The size test must come first: without it the subtraction would wrap around and substr would
  // throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  // ASCII white space only; wider Unicode spaces stay.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Works by byte value, independent of the locale. Bytes from 0x80 up pass through, so UTF-8
  // characters stay intact.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
  return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // The remainder is added even when empty: "a,,b" gives three parts, "a," gives "a" and "",
      // and an empty text gives one empty part.
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only these two are escaped; line breaks and other control characters go through unchanged.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ", ";
    out += debug_quoted(texts[i]);
  }
  out += "]";
  return out;
}

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text. In "%41%4" the first three bytes become "A", while the
    // last "%" has one digit left and is copied.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_digit_value(text[i + 1]);
      int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this skips the whole escape, so output is not decoded
        // again: "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace md
