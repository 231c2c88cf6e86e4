#include "util/json_scan.h"

#include <cstdint>
#include <cstring>

namespace md {

std::size_t json_plain_run(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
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
  return end == at ? kNone : end;
}

}  // namespace

std::vector<JsonMember> tolerant_top_level_members(std::string_view text) {
  std::vector<JsonMember> members;
  std::size_t at = skip_json_space(text, 0);
  if (at >= text.size() || text[at] != '{') return members;
  at = skip_json_space(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t key_end = tolerant_string_end(text, at);
    if (key_end == kNone) break;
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

std::size_t json_string_end(std::string_view text, std::size_t at, bool& escaped, bool surrogates) {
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
      if (at + 6 > text.size()) return kNone;
      unsigned code = 0;
      for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char h = text[i];
        unsigned digit = h >= '0' && h <= '9'   ? h - '0'
                         : h >= 'a' && h <= 'f' ? h - 'a' + 10
                         : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                : 16u;
        if (digit == 16) return kNone;
        code = code * 16 + digit;
      }
      if (!surrogates && code >= 0xD800 && code <= 0xDFFF) return kNone;  // left to the strict reader
      at += 6;
    } else if (kind == '"' || kind == '\\' || kind == '/' || kind == 'b' || kind == 'f' || kind == 'n' ||
               kind == 'r' || kind == 't') {
      at += 2;
    } else {
      return kNone;
    }
  }
  return kNone;
}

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

namespace {

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

unsigned hex4_at(std::string_view text, std::size_t at) {
  unsigned code = 0;
  for (std::size_t i = at; i < at + 4 && i < text.size(); ++i) {
    const char h = text[i];
    code = code * 16 + (h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h - 'A' + 10);
  }
  return code;
}

}  // namespace

std::string json_string_content(std::string_view token) {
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
      const char* plain = "\"\\/\b\f\n\r\t";
      const char* escaped = "\"\\/bfnrt";
      const char* at = std::strchr(escaped, kind);
      out += at ? plain[at - escaped] : kind;
      i += 2;
      continue;
    }
    unsigned code = hex4_at(text, i + 2);
    i += 6;
    if (code >= 0xD800 && code <= 0xDBFF && i + 6 <= text.size() && text[i] == '\\' && text[i + 1] == 'u') {
      const unsigned low = hex4_at(text, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
    }
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    append_utf8(out, code);
  }
  return out;
}

namespace {

class Scanner {
 public:
  Scanner(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  bool object(std::size_t depth, std::vector<JsonMember>* members) {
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
        if (escaped) return false;
        members->push_back({key, text_.substr(value_start, at_ - value_start)});
      }
      space();
      char c = peek();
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
    at_ = json_string_end(text_, at_, escaped);
    return at_ != kNone;
  }

  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  bool digits(std::size_t& count) {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    count += at_ - start;
    return at_ > start;
  }

  bool number() {
    std::size_t count = 0;
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
      ++count;
    } else if (!digits(count)) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits(count)) return false;
    }
    if (peek() == 'e' || peek() == 'E') return false;  // may overflow: left to the strict reader
    return count <= 300;
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<JsonMember>> scan_json_object(std::string_view text, std::size_t max_depth) {
  Scanner scanner(text, max_depth);
  std::vector<JsonMember> members;
  scanner.space();
  if (scanner.peek() != '{' || !scanner.object(1, &members)) return std::nullopt;
  scanner.space();
  if (!scanner.at_end()) return std::nullopt;
  return members;
}

std::optional<std::string_view> plain_json_string(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string_view content = value.substr(1, value.size() - 2);
  if (content.find('\\') != std::string_view::npos) return std::nullopt;
  return content;
}

}  // namespace md
