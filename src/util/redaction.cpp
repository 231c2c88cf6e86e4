#include "util/redaction.h"

#include <array>
#include <cstdint>

#include "util/json.h"
#include "util/json_scan.h"
#include "util/redaction_free_text.h"
#include "util/text.h"

namespace md {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_alnum(char c) { return is_upper(c) || is_lower_or_digit(c); }
char lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }

constexpr std::array<std::string_view, 22> kCredentialNames = {
    "authorization", "password",     "passwd",      "pwd",          "passphrase", "secret",   "secretkey", "token",
    "jwt",           "apikey",       "accesstoken", "refreshtoken", "idtoken",    "jwttoken", "clientsecret",
    "privatekey",    "credential",   "credentials", "cookie",       "session",    "sessionid", "xauth"};
constexpr std::size_t kLongestCredentialName = 13;  // "authorization"

// For each last letter of a known name, the letters that come before it there (a bit for each).
constexpr std::array<std::uint32_t, 128> kKnownEndings = [] {
  std::array<std::uint32_t, 128> endings{};
  for (std::string_view known : kCredentialNames) {
    endings[static_cast<unsigned char>(known.back())] |= std::uint32_t(1) << (known[known.size() - 2] - 'a');
  }
  return endings;
}();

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
  // Most names end otherwise than any known one: their last two letters tell at once.
  auto ending_is_known = [&] {
    const char before = reversed[1];
    return before >= 'a' && before <= 'z' &&
           (kKnownEndings[static_cast<unsigned char>(reversed[0])] >> (before - 'a') & 1) != 0;
  };
  for (std::size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (!is_alnum(c)) continue;
    if (length >= reversed.size()) return false;
    reversed[length++] = lower(c);
    if (length == 2 && !ending_is_known()) return false;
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

using redaction::Rewrite;

// Texts held in texts (JSON written into a string of JSON) are read to this depth; deeper ones
// only by the free-text rules.
constexpr int kNestedTextLevels = 8;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a string stands for: a valid one as a reader decodes it; one cut off at the end of the
// text or with a bare control character by its short escapes, its "\u" escapes kept as written
// (none writes what the rules look for) and an escape cut off at the end dropped.
std::string string_content(std::string_view token, bool closed) {
  bool escaped = false;
  if (closed && json_string_end(token, 0, escaped, /*surrogates=*/true) == token.size()) return json_string_content(token);
  const std::string_view content = token.substr(1, token.size() - (closed ? 2 : 1));
  std::string out;
  out.reserve(content.size());
  for (std::size_t i = 0; i < content.size();) {
    const std::size_t slash = content.find('\\', i);
    out.append(content.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i));
    if (slash == std::string_view::npos || slash + 1 >= content.size()) break;
    const char e = content[slash + 1];
    i = slash + 2;
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': out += "\\u"; break;
      default: out += e; break;  // " \ / and any other
    }
  }
  return out;
}

std::optional<std::string> redact(std::string_view text, int level);

std::optional<std::string> redact_free_text_only(std::string_view text) {
  Rewrite rewrite(text);
  redaction::redact_free_text(text, 0, text.size(), rewrite);
  return rewrite.finish();
}

// One pass over a text that may hold JSON, whole or cut, among other words. Outside brackets it
// is free text; inside them strings are read (to the end of the text when one is not closed),
// the value of a member named as a credential is hidden whole (unless null, a flag or empty),
// every other string is redacted as a text of its own, and the words between strings and
// brackets as free text. Brackets are counted, not matched, so no nesting is too deep.
class TextRedactor {
 public:
  TextRedactor(std::string_view text, int level) : text_(text), level_(level), rewrite_(text) {}

  std::optional<std::string> run() {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text_.size();) {
      if (depth == 0) {
        const std::size_t open = redaction::next_opening_bracket(text_, at);
        redaction::redact_free_text(text_, at, open, rewrite_);
        depth = 1;
        at = open + 1;
        continue;
      }
      const char here = text_[at];
      const bool structural = here == '"' || here == '{' || here == '[' || here == '}' || here == ']';
      const std::size_t next = structural ? at : redaction::next_structural_byte(text_, at);
      redaction::redact_free_text(text_, at, next, rewrite_);
      if (next == text_.size()) break;
      const char c = text_[next];
      if (c == '"') {
        at = string_or_member(next);
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else {
        --depth;
      }
      at = next + 1;
    }
    return rewrite_.finish();
  }

 private:
  struct StringEnd {
    std::size_t end;  // after the closing mark, or the end of the text
    bool closed;
    bool escaped;
  };

  StringEnd string_end(std::size_t quote) const {
    bool escaped = false;
    for (std::size_t at = quote + 1;;) {
      at = redaction::next_quote_or_backslash(text_, at);
      if (at >= text_.size()) return {text_.size(), false, escaped};
      if (text_[at] == '"') return {at + 1, true, escaped};
      escaped = true;
      at += 2;
    }
  }

  std::size_t string_or_member(std::size_t quote) {
    const StringEnd string = string_end(quote);
    std::size_t after = string.end;
    while (after < text_.size() && is_json_space(text_[after])) ++after;
    if (!string.closed || after >= text_.size() || text_[after] != ':') {
      string_value(quote, string);
      return string.end;
    }
    const std::string_view token = text_.substr(quote, string.end - quote);
    if (!is_credential_name(string.escaped ? string_content(token, true) : token.substr(1, token.size() - 2))) {
      return after + 1;
    }
    std::size_t value = after + 1;
    while (value < text_.size() && is_json_space(text_[value])) ++value;
    const std::size_t end = hidden_value_end(value);
    if (end > value) rewrite_.replace(value, end, "\"[redacted]\"");
    return end;
  }

  // The end of a credential's value at `at`; `at` when it carries nothing (null, a flag, "").
  std::size_t hidden_value_end(std::size_t at) const {
    if (at >= text_.size()) return at;
    const char c = text_[at];
    if (c == '"') {
      const StringEnd string = string_end(at);
      return string.closed && string.end == at + 2 ? at : string.end;
    }
    if (c == '{' || c == '[') return bracketed_end(at);
    std::size_t end = at;
    while (end < text_.size() && !is_json_space(text_[end]) && std::string_view(",}]{[\":").find(text_[end]) == std::string_view::npos) {
      ++end;
    }
    const std::string_view word = text_.substr(at, end - at);
    return word == "null" || word == "true" || word == "false" ? at : end;
  }

  // After the bracket that closes the one at `open`, or the end of the text.
  std::size_t bracketed_end(std::size_t open) const {
    std::size_t depth = 0;
    for (std::size_t at = open; at < text_.size();) {
      at = redaction::next_structural_byte(text_, at);
      if (at >= text_.size()) break;
      const char c = text_[at];
      if (c == '"') {
        at = string_end(at).end;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (--depth == 0) {
        return at + 1;
      }
      ++at;
    }
    return text_.size();
  }

  void string_value(std::size_t quote, const StringEnd& string) {
    const std::size_t content_end = string.closed ? string.end - 1 : string.end;
    const std::string_view content = text_.substr(quote + 1, content_end - quote - 1);
    if (!redaction::may_hold_anything(content)) return;  // escapes write none of what it looks for
    std::string decoded;
    if (string.escaped) decoded = string_content(text_.substr(quote, string.end - quote), string.closed);
    const std::string_view readable = string.escaped ? std::string_view(decoded) : content;
    auto redacted = level_ < kNestedTextLevels ? redact(readable, level_ + 1) : redact_free_text_only(readable);
    if (!redacted) return;
    std::string written;
    append_json_string(written, *redacted);
    if (!string.closed) written.pop_back();  // a cut string stays cut
    rewrite_.replace(quote, string.end, written);
  }

  std::string_view text_;
  int level_;
  Rewrite rewrite_;
};

std::optional<std::string> redact(std::string_view text, int level) {
  if (!redaction::may_hold_anything(text)) return std::nullopt;
  return TextRedactor(text, level).run();
}

// The part of a text before an excerpt's cut that is redacted: what follows the cut for a
// while is read with it, so that a value the cut splits is still known for what it is.
constexpr std::size_t kExcerptContextBytes = 4096;

}  // namespace

std::optional<std::string> redacted_text(std::string_view text) { return redact(text, 0); }

std::string_view printable_text(std::string_view text, std::string& storage) {
  auto redacted = redacted_text(text);
  if (!redacted) return text;
  storage = std::move(*redacted);
  return storage;
}

std::string printable_excerpt(std::string_view text, std::size_t max_bytes) {
  const std::string_view head = text.substr(0, max_bytes + kExcerptContextBytes);
  std::string storage;
  const std::string_view shown = printable_text(head, storage);
  return quoted_excerpt_of_head(shown, shown.size() + (text.size() - head.size()), max_bytes);
}

}  // namespace md
