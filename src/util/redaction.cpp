#include "util/redaction.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/json.h"
#include "util/json_scan.h"

namespace md {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_alnum(char c) { return is_upper(c) || is_lower_or_digit(c); }
bool is_letter(char c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }
bool is_word_char(char c) { return is_alnum(c) || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }

constexpr std::array<std::string_view, 22> kCredentialNames = {
    "authorization", "password",     "passwd",      "pwd",          "passphrase", "secret",   "secretkey", "token",
    "jwt",           "apikey",       "accesstoken", "refreshtoken", "idtoken",    "jwttoken", "clientsecret",
    "privatekey",    "credential",   "credentials", "cookie",       "session",    "sessionid", "xauth"};
constexpr std::size_t kLongestCredentialName = 13;  // "authorization"

}  // namespace

// Words split at every character that is no ASCII letter or digit and where camel case starts a
// word ("APIKey" gives "api" and "key"); the last words are joined while they may still be a name.
// Read from the end, a character at a time, without building the words.
bool is_credential_name(std::string_view name) {
  std::array<char, 32> reversed;  // the joined last words in lower case, last character first
  std::size_t length = 0;
  auto joined_is_known = [&] {
    for (std::string_view known : kCredentialNames) {
      if (known.size() != length) continue;
      bool same = true;
      for (std::size_t j = 0; j < length && same; ++j) same = reversed[j] == known[length - 1 - j];
      if (same) return true;
    }
    return false;
  };
  for (std::size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (!is_alnum(c)) continue;
    if (length >= reversed.size()) return false;
    reversed[length++] = lower(c);
    const bool starts_word =
        i == 0 || !is_alnum(name[i - 1]) ||
        (is_upper(c) && (is_lower_or_digit(name[i - 1]) ||
                         (is_upper(name[i - 1]) && i + 1 < name.size() && name[i + 1] >= 'a' && name[i + 1] <= 'z')));
    if (!starts_word) continue;
    if (joined_is_known()) return true;
    if (length >= kLongestCredentialName) return false;
  }
  return false;
}

namespace {

// Whether `text` holds `word` in any letter case.
bool holds_word(std::string_view text, std::string_view word) {
  const char first[2] = {word[0], char(word[0] - 'a' + 'A')};
  for (char start : first) {
    for (const char* at = static_cast<const char*>(std::memchr(text.data(), start, text.size())); at;) {
      std::size_t i = at - text.data();
      if (i + word.size() <= text.size()) {
        bool same = true;
        for (std::size_t j = 1; j < word.size() && same; ++j) same = lower(text[i + j]) == word[j];
        if (same) return true;
      }
      at = static_cast<const char*>(std::memchr(at + 1, start, text.size() - i - 1));
    }
  }
  return false;
}

bool holds(std::string_view text, char c) { return std::memchr(text.data(), c, text.size()) != nullptr; }

// Whether `text` holds a byte that anything to redact starts or needs: a bracket, "=", ":" (of
// "://") or a "b" (of "Bearer" and "Basic") in either case. Read sixteen or eight bytes at a time.
bool may_hold_anything(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull, kCase = kOnes * 0x20;
  auto has_byte = [](std::uint64_t word, char c) {
    const std::uint64_t v = word ^ (kOnes * static_cast<unsigned char>(c));
    return ((v - kOnes) & ~v & kHighs) != 0;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i kCase16 = _mm_set1_epi8(0x20), kBrace = _mm_set1_epi8('{'), kB = _mm_set1_epi8('b'),
                kEquals = _mm_set1_epi8('='), kColon = _mm_set1_epi8(':');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i folded = _mm_or_si128(bytes, kCase16);
    const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, kBrace), _mm_cmpeq_epi8(folded, kB)),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, kEquals), _mm_cmpeq_epi8(bytes, kColon)));
    if (_mm_movemask_epi8(found) != 0) return true;
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t folded = word | kCase;  // "[" reads as "{", "B" as "b"
    if (has_byte(folded, '{') || has_byte(folded, 'b') || has_byte(word, '=') || has_byte(word, ':')) return true;
  }
  for (; i < text.size(); ++i) {
    const char c = static_cast<char>(text[i] | 0x20);
    if (c == '{' || c == 'b' || text[i] == '=' || text[i] == ':') return true;
  }
  return false;
}

// Whether free text may hold anything to redact at all: most texts hold none of these.
bool may_hold_free_credential(std::string_view text) {
  return holds(text, '=') || text.find("://") != std::string_view::npos || holds_word(text, "bearer") ||
         holds_word(text, "basic");
}

// A rewrite of a text: parts kept as they are and replacements, built only when one is made.
class Rewrite {
 public:
  explicit Rewrite(std::string_view text) : text_(text) {}
  void replace(std::size_t begin, std::size_t end, std::string_view with) {
    out_.append(text_.substr(from_, begin - from_));
    out_.append(with);
    from_ = end;
    changed_ = true;
  }
  std::optional<std::string> finish() {
    if (!changed_) return std::nullopt;
    out_.append(text_.substr(from_));
    return std::move(out_);
  }

 private:
  std::string_view text_;
  std::string out_;
  std::size_t from_ = 0;
  bool changed_ = false;
};

std::optional<std::string> base64_decoded(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = is_upper(c) ? c - 'A' : (c >= 'a' && c <= 'z') ? c - 'a' + 26 : (c >= '0' && c <= '9') ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | unsigned(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

bool is_scheme_credential_char(char c) { return is_alnum(c) || std::string_view("._~+/-").find(c) != std::string_view::npos; }

// "Bearer" or "Basic" and a credential after it: one with a digit or a sign, a long one, or a
// Basic one that decodes to "user:password".
bool looks_like_credential(bool basic, std::string_view credential) {
  for (char c : credential) {
    if (!is_letter(c)) return true;
  }
  if (credential.size() >= 16) return true;
  if (!basic) return false;
  auto decoded = base64_decoded(credential);
  if (!decoded || decoded->find(':') == std::string::npos) return false;
  for (char c : *decoded) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

std::string with_scheme_credentials_redacted(std::string_view text) {
  Rewrite rewrite(text);
  for (std::size_t i = 0; i < text.size();) {
    const char c = lower(text[i]);
    std::size_t word = c != 'b' || (i > 0 && is_word_char(text[i - 1])) ? 0
                       : text.size() - i >= 6 && lower(text[i + 1]) == 'e' && lower(text[i + 2]) == 'a' &&
                               lower(text[i + 3]) == 'r' && lower(text[i + 4]) == 'e' && lower(text[i + 5]) == 'r'
                           ? 6
                       : text.size() - i >= 5 && lower(text[i + 1]) == 'a' && lower(text[i + 2]) == 's' &&
                               lower(text[i + 3]) == 'i' && lower(text[i + 4]) == 'c'
                           ? 5
                           : 0;
    if (word == 0) {
      ++i;
      continue;
    }
    std::size_t at = i + word;
    const std::size_t space = at;
    while (at < text.size() && is_space(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && is_scheme_credential_char(text[at])) ++at;
    if (at == start || space == start) {
      ++i;
      continue;
    }
    while (at < text.size() && text[at] == '=') ++at;
    if (looks_like_credential(word == 5, text.substr(start, at - start))) rewrite.replace(start, at, kRedacted);
    i = at;
  }
  auto out = rewrite.finish();
  return out ? std::move(*out) : std::string(text);
}

bool is_scheme_char(char c) { return is_alnum(c) || c == '+' || c == '.' || c == '-'; }
bool ends_url_part(char c) { return is_space(c) || c == '/' || c == '?' || c == '#'; }

// "scheme://user:password@host": the password up to the authority's last "@".
std::string with_url_passwords_redacted(std::string_view text) {
  Rewrite rewrite(text);
  std::size_t searched = 0;
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", mark + 1)) {
    if (mark < searched) continue;
    std::size_t scheme = mark;
    while (scheme > searched && is_scheme_char(text[scheme - 1])) --scheme;
    if (scheme == mark || !is_letter(text[scheme]) || (scheme > 0 && is_scheme_char(text[scheme - 1]))) continue;
    std::size_t at = mark + 3;
    while (at < text.size() && !ends_url_part(text[at]) && text[at] != '@' && text[at] != ':') ++at;
    if (at >= text.size() || text[at] != ':') continue;
    const std::size_t password = at + 1;
    std::size_t end = password;
    while (end < text.size() && !ends_url_part(text[end])) ++end;
    const std::size_t last_at = text.substr(password, end - password).rfind('@');
    if (last_at == std::string_view::npos || last_at == 0) continue;
    if (text.substr(password, last_at) != kRedacted) rewrite.replace(password, password + last_at, kRedacted);
    searched = password + last_at + 1;
  }
  auto out = rewrite.finish();
  return out ? std::move(*out) : std::string(text);
}

bool is_name_char(char c) { return is_alnum(c) || c == '_' || c == '.' || c == '-'; }

// "name=value" whose name is a credential's; the value of another name is searched in turn.
std::string with_named_values_redacted(std::string_view text) {
  Rewrite rewrite(text);
  std::size_t searched = 0;
  for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    if (equals < searched) continue;
    std::size_t name_end = equals;
    while (name_end > searched && is_space(text[name_end - 1])) --name_end;
    std::size_t name = name_end;
    while (name > 0 && is_name_char(text[name - 1])) --name;
    if (name == name_end || (name > 0 ? name - 1 < searched : searched > 0)) continue;
    std::size_t letter = name;
    while (letter < name_end && text[letter] == '-') ++letter;
    if (letter == name_end || !is_letter(text[letter])) continue;
    std::size_t value = equals + 1;
    while (value < text.size() && is_space(text[value])) ++value;
    searched = value;
    if (!is_credential_name(text.substr(name, name_end - name))) continue;
    std::size_t end = value;
    if (value < text.size() && (text[value] == '"' || text[value] == '\'')) {
      const std::size_t close = text.find(text[value], value + 1);
      if (close == std::string_view::npos) continue;
      end = close + 1;
    } else {
      while (end < text.size() && !is_space(text[end]) && std::string_view("&;,\"'").find(text[end]) == std::string_view::npos) ++end;
    }
    const std::string_view found = text.substr(value, end - value);
    if (found.empty() || found == kRedacted || found == "\"\"" || found == "''") continue;
    rewrite.replace(value, end, kRedacted);
    searched = end;
  }
  auto out = rewrite.finish();
  return out ? std::move(*out) : std::string(text);
}

std::string redacted_free_text(std::string_view text) {
  if (!may_hold_free_credential(text)) return std::string(text);
  return with_named_values_redacted(with_url_passwords_redacted(with_scheme_credentials_redacted(text)));
}

// nullopt when nothing changed.
std::optional<std::string> free_text_redaction(std::string_view text) {
  if (!may_hold_free_credential(text)) return std::nullopt;
  std::string out = redacted_free_text(text);
  if (out == text) return std::nullopt;
  return out;
}

std::optional<std::string> redact_text(std::string_view text, std::size_t depth);

// Reads one JSON value and notes the redactions it needs: the value of a member named as a
// credential (unless null, a boolean or empty), and every string that holds a credential.
class JsonRedactor {
 public:
  explicit JsonRedactor(std::string_view text) : text_(text) {}

  // Whether the whole text is one JSON value; the redacted text in `out` when one was needed.
  bool read(std::optional<std::string>& out) {
    space();
    if (!value(0, false)) return false;
    space();
    if (at_ != text_.size()) return false;
    if (!rewrite_) return true;
    out = rewrite_->finish();
    return true;
  }

 private:
  static constexpr std::size_t kMaxDepth = 128;

  void space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void replace(std::size_t begin, std::size_t end, std::string_view with) {
    if (!rewrite_) rewrite_.emplace(text_);
    rewrite_->replace(begin, end, with);
  }

  // `hidden`: the value is redacted whole, so nothing inside it is.
  bool value(std::size_t depth, bool hidden) {
    switch (peek()) {
      case '{':
        return object(depth + 1, hidden);
      case '[':
        return array(depth + 1, hidden);
      case '"': {
        const std::size_t start = at_;
        bool escaped = false;
        if (!string(escaped)) return false;
        if (!hidden) redact_string(start, escaped);
        return true;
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

  bool object(std::size_t depth, bool hidden) {
    if (depth >= kMaxDepth) return false;
    ++at_;
    space();
    if (peek() == '}') return ++at_, true;
    while (true) {
      if (peek() != '"') return false;
      const std::size_t key_start = at_;
      bool escaped = false;
      if (!string(escaped)) return false;
      const std::string_view key_token = text_.substr(key_start, at_ - key_start);
      space();
      if (peek() != ':') return false;
      ++at_;
      space();
      bool secret = false;
      if (!hidden) {
        const char first = peek();
        const bool carries_nothing = first == 'n' || first == 't' || first == 'f' || text_.substr(at_, 2) == "\"\"";
        secret = !carries_nothing && is_credential_name(escaped ? decoded(key_token) : key_token.substr(1, key_token.size() - 2));
      }
      const std::size_t value_start = at_;
      if (!value(depth, hidden || secret)) return false;
      if (secret) replace(value_start, at_, "\"[redacted]\"");
      space();
      const char c = peek();
      ++at_;
      if (c == '}') return true;
      if (c != ',') return false;
      space();
    }
  }

  bool array(std::size_t depth, bool hidden) {
    if (depth >= kMaxDepth) return false;
    ++at_;
    space();
    if (peek() == ']') return ++at_, true;
    while (true) {
      if (!value(depth, hidden)) return false;
      space();
      const char c = peek();
      ++at_;
      if (c == ']') return true;
      if (c != ',') return false;
      space();
    }
  }

  static std::string decoded(std::string_view token) { return json_string_content(token); }

  void redact_string(std::size_t start, bool escaped) {
    const std::string_view token = text_.substr(start, at_ - start);
    std::string_view content = token.substr(1, token.size() - 2);
    if (!may_hold_anything(content)) return;  // escapes write none of what it looks for
    std::string storage;
    if (escaped) content = storage = decoded(token);
    auto redacted = redact_text(content, 0);
    if (!redacted) return;
    std::string written;
    append_json_string(written, *redacted);
    replace(start, at_, written);
  }

  bool string(bool& escaped) {
    at_ = json_string_end(text_, at_, escaped, /*surrogates=*/true);
    return at_ != std::string_view::npos;
  }

  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool number() {
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::optional<Rewrite> rewrite_;
};

// The outermost balanced {…} and […] of a text, found in one pass: quotation marks count only
// inside brackets, and a bracket that closes the wrong kind starts the search afresh. A bracket
// left open at the end is passed over and the search goes on after it, a few times at most.
constexpr int kReopenedSearches = 8;

std::vector<std::pair<std::size_t, std::size_t>> bracketed_ranges(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::vector<char> open;
  std::size_t start = 0;
  bool in_string = false;
  int reopened = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (in_string) i += json_plain_run(text.substr(i));  // the bulk of a long string at once
    if (i >= text.size()) break;
    const char c = text[i];
    if (open.empty()) {
      if (c == '{' || c == '[') {
        open.push_back(c == '{' ? '}' : ']');
        start = i;
      }
    } else if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      open.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      const char expected = open.back();
      open.pop_back();
      if (c != expected) {
        open.clear();
      } else if (open.empty()) {
        ranges.emplace_back(start, i + 1);
      }
    }
    if (i + 1 >= text.size() && !open.empty() && reopened < kReopenedSearches) {
      ++reopened;
      open.clear();
      in_string = false;
      i = start;
    }
  }
  return ranges;
}

// A range that is not JSON is searched again inside its brackets, to this depth.
constexpr std::size_t kNestedSearchDepth = 8;

std::optional<std::string> redact_text(std::string_view text, std::size_t depth) {
  if (!may_hold_anything(text)) return std::nullopt;
  const bool bracketed = holds(text, '{') || holds(text, '[');
  if (!bracketed) return free_text_redaction(text);
  // Built only once a part changes; until then the text is its own redaction.
  std::optional<std::string> out;
  std::size_t kept = 0;  // the length of the text before the part, unchanged so far
  auto put = [&](std::string_view original, std::optional<std::string> redacted) {
    if (redacted && *redacted == original) redacted.reset();
    if (!out && !redacted) {
      kept += original.size();
      return;
    }
    if (!out) out.emplace(text.substr(0, kept));
    if (redacted) {
      *out += *redacted;
    } else {
      *out += original;
    }
  };
  std::size_t from = 0;
  for (auto [start, end] : bracketed_ranges(text)) {
    const std::string_view part = text.substr(start, end - start);
    const std::string_view before = text.substr(from, start - from);
    put(before, free_text_redaction(before));
    std::optional<std::string> redacted;
    if (JsonRedactor(part).read(redacted)) {
      put(part, std::move(redacted));
    } else if (depth < kNestedSearchDepth) {
      auto inner = redact_text(part.substr(1, part.size() - 2), depth + 1);
      put(part, inner ? std::optional<std::string>(part.front() + *inner + part.back()) : std::nullopt);
    } else {
      put(part, free_text_redaction(part));
    }
    from = end;
  }
  const std::string_view rest = text.substr(from);
  put(rest, free_text_redaction(rest));
  return out;
}

}  // namespace

std::optional<std::string> redacted_text(std::string_view text) {
  // The common case, one JSON value, is read once without copying what stays.
  std::optional<std::string> redacted;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[') && JsonRedactor(text).read(redacted)) {
    return redacted;
  }
  return redact_text(text, 0);
}

std::string_view printable_text(std::string_view text, std::string& storage) {
  auto redacted = redacted_text(text);
  if (!redacted) return text;
  storage = std::move(*redacted);
  return storage;
}

}  // namespace md
