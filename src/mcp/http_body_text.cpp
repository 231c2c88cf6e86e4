/*
 * Turns raw body bytes into UTF-8 text. The charset parameter is cut out of the content type; a
 * Latin-1 family name sends the bytes through a windows-1252 table, and anything else is read as
 * UTF-8 with repair. The rvalue overload moves out input that is already valid and otherwise
 * defers to the view overload.
 */
#include "mcp/http_body_text.h"

#include <cstdint>

#include "util/text.h"
#include "util/unicode_case.h"

namespace md::mcp {
namespace {

std::string charset_of(std::string_view content_type) {
  std::string lower = ascii_lower(content_type);
  auto at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(lower).substr(at + 8);
  value = value.substr(0, value.find(';'));
  value = trim(value);
  // Quotes go only as a pair: "latin1" in quotes matches the name, while a value with a lone quote
  // matches none.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

bool is_latin1_family(const std::string& charset) {
  for (const char* name : {"iso-8859-1", "iso8859-1", "latin1", "l1", "us-ascii", "ascii", "windows-1252", "cp1252"}) {
    if (charset == name) return true;
  }
  return false;
}

std::string decode_windows_1252(std::string_view bytes) {
  static const std::uint16_t k80To9F[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  // Bytes outside 0x80 to 0x9F are their own code points: 0x80 takes table entry 0, U+20AC, while
  // 0xE9 stays U+00E9.
  for (unsigned char b : bytes) utf8_append(out, b >= 0x80 && b <= 0x9F ? k80To9F[b - 0x80] : b);
  return out;
}

}  // namespace

std::string decode_body_text(std::string_view bytes, std::string_view content_type) {
  if (is_latin1_family(charset_of(content_type))) return decode_windows_1252(bytes);
  return utf8_lossy(bytes);
}

std::string decode_body_text(std::string&& bytes, std::string_view content_type) {
  if (!is_latin1_family(charset_of(content_type)) && is_valid_utf8(bytes)) return std::move(bytes);
  return decode_body_text(std::string_view(bytes), content_type);
}

}  // namespace md::mcp
