/*
 * Finds where JSON strings, members and values begin and end in a text without building a value
 * tree, and hands out views into the caller's text, so that text must outlive them. The tolerant
 * functions count brackets and skip strings, and so cope with text that breaks off or is not quite
 * JSON. Scanner instead walks the grammar by recursive descent, with one position shared by its
 * methods, and refuses what does not fit. Both rest on json_plain_run, which passes over string
 * bytes that need no attention. The surrogate helpers work on escapes in the raw text, before
 * anything is decoded.
 */
#include "util/json_scan.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include "util/unicode_case.h"

namespace md {

// Length of the leading run without a quotation mark, backslash or byte below 0x20. Bytes from
// 0x80 up count as plain, and whether they form valid UTF-8 is not checked here.
std::size_t json_plain_run(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // Non-zero exactly when some byte of `v` is zero. A borrow can also mark the byte above a zero
  // one, so the result tells that there is a match, not where.
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, as the position need not be aligned. Byte
    // order does not matter: the tests ask only whether any byte matches.
    std::memcpy(&word, bytes.data() + i, 8);
    // A byte such as 0x1F wraps to 0xFF and gets its high bit set; `~word` drops bytes from 0x80
    // up, whose high bit was set already.
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
    // XOR turns the byte sought into zero. On a match `i` stays at the start of the word, and the
    // loop below finds the exact byte.
    if (below_space | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'))) break;
  }
  for (; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
  }
  return i;
}

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_json_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_json_space(text[at])) ++at;
  return at;
}

// The position after the string that starts at `at` (a quotation mark), kNone when it never ends.
std::size_t tolerant_string_end(std::string_view text, std::size_t at) {
  // An escape as the last byte moves `i` past the end; the loop condition must catch that before
  // substr, which throws there.
  for (std::size_t i = at + 1; i < text.size();) {
    i += json_plain_run(text.substr(i));
    if (i >= text.size()) break;
    if (text[i] == '"') return i + 1;
    i += text[i] == '\\' ? 2 : 1;  // an escape, or a control character taken as it is
  }
  return kNone;
}

// The position after the value that starts at `at`: a string, brackets counted to their close
// (of either kind), or a run up to the next separator. kNone when it does not end.
std::size_t tolerant_value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return kNone;
  const char first = text[at];
  if (first == '"') return tolerant_string_end(text, at);
  if (first == '{' || first == '[') {
    std::size_t depth = 0;
    // The first bracket raises the depth to 1, so the decrement cannot wrap: `{"a":[1]}` goes 1,
    // 2, 1, 0. Strings are skipped whole, since brackets inside them do not count.
    for (std::size_t i = at; i < text.size();) {
      const char c = text[i];
      if (c == '"') {
        i = tolerant_string_end(text, i);
        if (i == kNone) return kNone;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return kNone;
  }
  std::size_t end = at;
  while (end < text.size() && !is_json_space(text[end]) && text[end] != ',' && text[end] != '}' && text[end] != ']') ++end;
  // An empty run means a separator stands where a value should. A run that reaches the end of the
  // text counts as ended, so a number cut short is returned as it stands.
  return end == at ? kNone : end;
}

}  // namespace

// Stops at the first fault and keeps the members completed before it; a value that breaks off is
// left out. Keys stay as written, escapes included, and repeated keys all appear in text order.
std::vector<JsonMember> tolerant_top_level_members(std::string_view text) {
  std::vector<JsonMember> members;
  std::size_t at = skip_json_space(text, 0);
  if (at >= text.size() || text[at] != '{') return members;
  at = skip_json_space(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t key_end = tolerant_string_end(text, at);
    if (key_end == kNone) break;
    // `key_end` lies past the closing mark: for `"ab"` at 0 it is 4, and 4 - 0 - 2 gives the two
    // bytes of the key.
    std::string_view key = text.substr(at + 1, key_end - at - 2);
    at = skip_json_space(text, key_end);
    if (at >= text.size() || text[at] != ':') break;
    at = skip_json_space(text, at + 1);
    const std::size_t value_end = tolerant_value_end(text, at);
    if (value_end == kNone) break;
    members.push_back({key, text.substr(at, value_end - at)});
    at = skip_json_space(text, value_end);
    if (at >= text.size() || text[at] != ',') break;
    at = skip_json_space(text, at + 1);
  }
  return members;
}

namespace {

// The four hexadecimal digits at `at`, or 0x10000 when they are not.
unsigned hex4_or_none(std::string_view text, std::size_t at) {
  // 0x10000 is more than four digits can express, so it also fails every surrogate range test made
  // on the result.
  if (at + 4 > text.size()) return 0x10000;
  unsigned code = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char h = text[i];
    const unsigned digit = h >= '0' && h <= '9'   ? h - '0'
                           : h >= 'a' && h <= 'f' ? h - 'a' + 10
                           : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                  : 16u;
    if (digit == 16) return 0x10000;
    code = code * 16 + digit;
  }
  return code;
}

bool is_high_surrogate(unsigned code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(unsigned code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Whether a low surrogate escape stands at `at`.
bool low_surrogate_at(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u' && is_low_surrogate(hex4_or_none(text, at + 2));
}

}  // namespace

// Returns the position after the closing mark, or kNone for a string that breaks off, a raw
// control character or a bad escape. `escaped` and `*lone_surrogate` are only ever set to true, so
// the caller clears them. Without `surrogates`, even a proper pair is refused.
std::size_t json_string_end(std::string_view text, std::size_t at, bool& escaped, bool surrogates,
                            bool* lone_surrogate) {
  ++at;  // '"'
  while (at < text.size()) {
    at += json_plain_run(text.substr(at));
    if (at >= text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"') return at + 1;
    if (c < 0x20) return kNone;
    if (c != '\\') {
      ++at;
      continue;
    }
    escaped = true;
    if (at + 1 >= text.size()) return kNone;
    const char kind = text[at + 1];
    if (kind == 'u') {
      const unsigned code = hex4_or_none(text, at + 2);
      if (code > 0xFFFF) return kNone;
      // Four valid digits were read, so all six bytes of the escape are within the text.
      at += 6;
      if (code < 0xD800 || code > 0xDFFF) continue;
      if (!surrogates) return kNone;
      if (is_high_surrogate(code) && low_surrogate_at(text, at)) {
        at += 6;  // a pair
      } else if (lone_surrogate) {
        *lone_surrogate = true;
      }
    } else if (kind == '"' || kind == '\\' || kind == '/' || kind == 'b' || kind == 'f' || kind == 'n' ||
               kind == 'r' || kind == 't') {
      at += 2;
    } else {
      return kNone;
    }
  }
  return kNone;
}

namespace {

// The position of the first escaped surrogate without its pair at or after `from` (where an
// escape or plain text begins), npos when there is none.
std::size_t lone_surrogate_from(std::string_view text, std::size_t from) {
  for (std::size_t i = text.find('\\', from); i != std::string_view::npos; i = text.find('\\', i)) {
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      i += 2;
      continue;
    }
    const unsigned code = hex4_or_none(text, i + 2);
    if (code < 0xD800 || code > 0xDFFF) {
      i += 2;
      continue;
    }
    if (!is_high_surrogate(code) || !low_surrogate_at(text, i + 6)) return i;
    i += 12;  // a pair
  }
  return std::string_view::npos;
}

void replace_lone_surrogates_from(std::string& text, std::size_t at) {
  for (; at != std::string::npos; at = lone_surrogate_from(text, at + 6)) text.replace(at, 6, "\\ufffd");
}

}  // namespace

// Gives nullopt when there is nothing to replace, which spares the copy; read_json_strict then
// reads the text it was given.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  const std::size_t first = lone_surrogate_from(text, 0);
  if (first == std::string_view::npos) return std::nullopt;
  std::string out(text);
  replace_lone_surrogates_from(out, first);
  return out;
}

void replace_lone_surrogates(std::string& text) { replace_lone_surrogates_from(text, lone_surrogate_from(text, 0)); }

// One value that does not end empties the whole list, unlike the members above. `{} {}` gives two
// values, but `1,2` gives none, as the comma begins no value.
std::vector<std::string_view> tolerant_top_level_values(std::string_view text) {
  std::vector<std::string_view> values;
  for (std::size_t at = skip_json_space(text, 0); at < text.size(); at = skip_json_space(text, at)) {
    const std::size_t end = tolerant_value_end(text, at);
    if (end == kNone) return {};
    values.push_back(text.substr(at, end - at));
    at = end;
  }
  return values;
}

std::string json_string_content(std::string_view token) {
  // The first and last bytes are dropped without a look at them. The token must not be empty, as
  // substr throws then.
  std::string_view text = token.substr(1, token.size() >= 2 ? token.size() - 2 : 0);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t run = json_plain_run(text.substr(i));
    out.append(text.substr(i, run));
    i += run;
    if (i >= text.size()) break;
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];  // a control byte, taken as it is
      continue;
    }
    const char kind = text[i + 1];
    if (kind != 'u') {
      // The two tables run in parallel: `n` is at index 5 of `escaped`, and plain[5] is the line
      // feed. An unknown letter stands for itself, without its backslash.
      const char* plain = "\"\\/\b\f\n\r\t";
      const char* escaped = "\"\\/bfnrt";
      const char* at = std::strchr(escaped, kind);
      out += at ? plain[at - escaped] : kind;
      i += 2;
      continue;
    }
    unsigned code = hex4_or_none(text, i + 2);
    i += 6;
    if (code >= 0xD800 && code <= 0xDBFF && i + 6 <= text.size() && text[i] == '\\' && text[i + 1] == 'u') {
      const unsigned low = hex4_or_none(text, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
    }
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    utf8_append(out, code);
  }
  return out;
}

namespace {

// Each grammar method starts with `at_` on the first byte of its construct and leaves it just past
// the end. After a false result the position means nothing, and scanning must stop.
class Scanner {
 public:
  Scanner(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  bool object(std::size_t depth, std::vector<JsonMember>* members) {
    // `depth` counts this container too, the outermost being 1: a limit of 3 admits `[[1]]` and
    // refuses a third level, as StrictBuilder::open does. It also bounds the recursion.
    if (max_depth_ != 0 && depth >= max_depth_) return false;
    ++at_;  // '{'
    space();
    if (peek() == '}') return ++at_, true;
    while (true) {
      if (peek() != '"') return false;
      const std::size_t key_start = at_ + 1;
      bool escaped = false;
      if (!string(escaped)) return false;
      std::string_view key = text_.substr(key_start, at_ - 1 - key_start);
      space();
      if (peek() != ':') return false;
      ++at_;
      space();
      const std::size_t value_start = at_;
      if (!value(depth)) return false;
      if (members) {
        // The key is handed out as written, so an escaped one would not compare equal to its name.
        // Nested objects have no `members` and may hold such keys.
        if (escaped) return false;
        members->push_back({key, text_.substr(value_start, at_ - value_start)});
      }
      space();
      char c = peek();
      // This may step past the end, where peek gave a zero byte; that matches neither mark, so the
      // scan fails at once.
      ++at_;
      if (c == '}') return true;
      if (c != ',') return false;
      space();
    }
  }

  void space() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++at_;
    }
  }

  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool at_end() const { return at_ == text_.size(); }
  bool lone_surrogates() const { return lone_surrogates_; }

 private:
  // `depth`: the containers open around the value.
  bool value(std::size_t depth) {
    switch (peek()) {
      case '{':
        return object(depth + 1, nullptr);
      case '[':
        return array(depth + 1);
      case '"': {
        bool escaped = false;
        return string(escaped);
      }
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        // Anything else, the end of the text included, is refused there for want of a digit.
        return number();
    }
  }

  bool array(std::size_t depth) {
    if (max_depth_ != 0 && depth >= max_depth_) return false;
    ++at_;  // '['
    space();
    if (peek() == ']') return ++at_, true;
    while (true) {
      if (!value(depth)) return false;
      space();
      char c = peek();
      ++at_;
      if (c == ']') return true;
      if (c != ',') return false;
      space();
    }
  }

  bool string(bool& escaped) {
    // Lone surrogates are accepted and noted for the whole text, nested values and keys included;
    // scan_json_object decides about them at the end.
    at_ = json_string_end(text_, at_, escaped, /*surrogates=*/true, &lone_surrogates_);
    return at_ != kNone;
  }

  bool word(std::string_view expected) {
    // What follows the word is not examined: `truex` fails when the caller looks for a separator.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  std::size_t digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  // Any number of JSON's grammar that a double holds (as the strict reader, which refuses one
  // past the double's range).
  bool number() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    std::int64_t magnitude = 0;  // the power of ten of the leading digit
    bool zero = true;
    if (peek() == '0') {
      // Just one zero is taken, so `012` stops at the 1 and the caller refuses it.
      ++at_;
    } else if (const std::size_t whole = digits()) {
      magnitude = static_cast<std::int64_t>(whole) - 1;
      zero = false;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      const std::size_t fraction = at_;
      if (!digits()) return false;
      if (zero) {
        const std::size_t first = text_.find_first_not_of('0', fraction);
        if (first < at_) {
          // In `0.004` the first other digit is 2 places into the fraction, giving -3. This lets
          // `0.001e310` pass, with a magnitude of 307. The search may run beyond the number, hence
          // the test against `at_`.
          magnitude = -static_cast<std::int64_t>(first - fraction) - 1;
          zero = false;
        }
      }
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      const bool negative = peek() == '-';
      if (peek() == '+' || peek() == '-') ++at_;
      const std::size_t exponent_start = at_;
      if (!digits()) return false;
      std::int64_t exponent = 0;
      // Stopping at a billion keeps the sum far from overflow, however many digits follow.
      for (std::size_t i = exponent_start; i < at_ && exponent < 1000000000; ++i) exponent = exponent * 10 + (text_[i] - '0');
      magnitude += negative ? -exponent : exponent;
    }
    // The largest double is about 1.8e308, so the magnitude settles every case but 308 itself,
    // where `1e308` fits and `2e308` does not. Only that case pays for a conversion.
    if (zero || magnitude < 308) return true;
    if (magnitude > 308) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, value);
    return error == std::errc() && end == text_.data() + at_;
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
  bool lone_surrogates_ = false;  // an escaped surrogate without its pair was met
};

}  // namespace

// Gives the outermost members in text order, repeated keys included. nullopt stands for bad
// grammar, too deep nesting, an escaped outermost key, or a lone surrogate when `lone_surrogates`
// is null; otherwise that flag is set to true and never cleared.
std::optional<std::vector<JsonMember>> scan_json_object(std::string_view text, std::size_t max_depth,
                                                       bool* lone_surrogates) {
  Scanner scanner(text, max_depth);
  std::vector<JsonMember> members;
  scanner.space();
  // object() steps over its first byte unseen, so the brace is checked before the call.
  if (scanner.peek() != '{' || !scanner.object(1, &members)) return std::nullopt;
  scanner.space();
  if (!scanner.at_end()) return std::nullopt;
  if (scanner.lone_surrogates()) {
    if (!lone_surrogates) return std::nullopt;
    *lone_surrogates = true;
  }
  return members;
}

// The content as a view, when no escape needs decoding; json_string_content decodes the others.
// Inner quotation marks are not looked for, so `value` must be one whole token. The size test
// keeps a single mark from passing as both ends.
std::optional<std::string_view> plain_json_string(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string_view content = value.substr(1, value.size() - 2);
  if (content.find('\\') != std::string_view::npos) return std::nullopt;
  return content;
}

}  // namespace md
