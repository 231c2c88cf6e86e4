#include "util/redaction_free_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace md::redaction {

void Rewrite::replace(std::size_t begin, std::size_t end, std::string_view with) {
  if (begin < from_) return;
  out_.append(text_.substr(from_, begin - from_));
  out_.append(with);
  from_ = end;
  changed_ = true;
}

std::optional<std::string> Rewrite::finish() {
  if (!changed_) return std::nullopt;
  out_.append(text_.substr(from_));
  return std::move(out_);
}

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(char c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
bool is_word_char(char c) { return is_alnum(c) || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }
// A byte with 0x20 set: "B" reads as "b", "[" as "{", "]" as "}".
char folded(char c) { return static_cast<char>(c | 0x20); }

// The first position at or after `from` where `hit` holds, sixteen bytes at a time by `hit16`
// (a mask of the bytes that hit); the size when there is none.
template <class Hit16, class Hit>
std::size_t find_first(std::string_view text, std::size_t from, Hit16 hit16, Hit hit) {
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit16(bytes)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; i < text.size(); ++i) {
    if (hit(text[i])) return i;
  }
  return text.size();
}

#if defined(__SSE2__)
__m128i equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
__m128i folded16(__m128i bytes) { return _mm_or_si128(bytes, _mm_set1_epi8(0x20)); }
#define MD_HIT16(expression) [](__m128i bytes) { return expression; }
#else
#define MD_HIT16(expression) [](int) { return 0; }
#endif

// The bytes a free-text rule starts at: "=", ":" and "b" or "B".
std::size_t next_free_trigger(std::string_view text, std::size_t from) {
  return find_first(
      text, from,
      MD_HIT16(_mm_or_si128(_mm_or_si128(equal(bytes, '='), equal(bytes, ':')), equal(folded16(bytes), 'b'))),
      [](char c) { return c == '=' || c == ':' || folded(c) == 'b'; });
}

std::optional<std::string> base64_decoded(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = is_upper(c) ? c - 'A' : (c >= 'a' && c <= 'z') ? c - 'a' + 26 : is_digit(c) ? c - '0' + 52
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

bool is_scheme_credential_char(char c) { return is_alnum(c) || std::string_view("._~+/-").find(c) != std::string_view::npos; }
bool is_scheme_char(char c) { return is_alnum(c) || c == '+' || c == '.' || c == '-'; }
bool ends_url_part(char c) { return is_space(c) || c == '/' || c == '?' || c == '#'; }
bool is_pair_name_char(char c) { return is_alnum(c) || c == '_' || c == '.' || c == '-'; }
bool is_header_name_char(char c) { return is_alnum(c) || c == '_' || c == '-'; }
bool ends_pair_value(char c) { return is_space(c) || c == '&' || c == ';' || c == ',' || c == '"' || c == '\''; }
bool ends_member_value(char c) { return is_space(c) || c == ',' || c == '}' || c == ']' || c == ')' || c == ';'; }
bool is_quote(char c) { return c == '"' || c == '\''; }

// The values that carry nothing to hide: a flag or nothing, as JSON and Python write them.
bool carries_nothing(std::string_view value) {
  for (std::string_view word : {"null", "true", "false", "None", "True", "False"}) {
    if (value == word) return true;
  }
  return false;
}

// The rules over one range of free text, read once from its start. A rule starts at its
// trigger byte, reads back only as far as the text it may not have looked at yet, and answers
// where the search goes on.
class FreeText {
 public:
  FreeText(std::string_view text, std::size_t begin, std::size_t end, Rewrite& rewrite)
      : text_(text.substr(0, end)), begin_(begin), rewrite_(rewrite) {}

  void run() {
    for (std::size_t at = next_free_trigger(text_, begin_); at < text_.size();
         at = next_free_trigger(text_, at)) {
      const char c = text_[at];
      at = c == '=' ? named_value(at) : c == ':' ? colon(at) : scheme(at);
    }
  }

 private:
  std::size_t size() const { return text_.size(); }
  // How far back a rule may read: not into a replacement, not before the range.
  std::size_t floor() const { return std::max(begin_, rewrite_.replaced_up_to()); }

  void hide(std::size_t begin, std::size_t end) {
    const std::string_view found = text_.substr(begin, end - begin);
    if (found.empty() || found == kRedacted || found == "\"\"" || found == "''") return;
    rewrite_.replace(begin, end, kRedacted);
  }

  // The length of "bearer" or "basic" (any case) at `at`, else 0.
  std::size_t scheme_word(std::size_t at) const {
    for (std::string_view word : {std::string_view("bearer"), std::string_view("basic")}) {
      if (size() - at < word.size()) continue;
      bool same = true;
      for (std::size_t j = 0; j < word.size() && same; ++j) same = lower(text_[at + j]) == word[j];
      if (same) return word.size();
    }
    return 0;
  }

  // "Bearer …" and "Basic …": the credential when it looks like one.
  std::size_t scheme(std::size_t at) {
    if (at > begin_ && is_word_char(text_[at - 1])) return at + 1;
    const std::size_t word = scheme_word(at);
    if (word == 0) return at + 1;
    std::size_t end = at + word;
    const std::size_t space = end;
    while (end < size() && is_space(text_[end])) ++end;
    const std::size_t start = end;
    while (end < size() && is_scheme_credential_char(text_[end])) ++end;
    if (start == space || end == start) return end;
    while (end < size() && text_[end] == '=') ++end;
    if (looks_like_credential(word == 5, text_.substr(start, end - start))) rewrite_.replace(start, end, kRedacted);
    return end;
  }

  // The position of the quotation mark `quote` that closes a value at `from`, or the size: a
  // value cut off runs to the end. Once one is missing, it is not looked for again.
  std::size_t closing_quote(char quote, std::size_t from) {
    std::size_t& missing_from = no_quote_from_[quote == '"' ? 0 : 1];
    if (from >= missing_from) return size();
    const std::size_t close = text_.find(quote, from);
    if (close != std::string_view::npos) return close;
    missing_from = from;
    return size();
  }

  // A value in quotation marks (its marks included), else a word that `ends` ends.
  template <class Ends>
  std::size_t value_end(std::size_t value, Ends ends) {
    if (value >= size()) return value;
    if (is_quote(text_[value])) {
      const std::size_t close = closing_quote(text_[value], value + 1);
      return close == size() ? close : close + 1;
    }
    std::size_t end = value;
    while (end < size() && !ends(text_[end])) ++end;
    return end;
  }

  // "name=value" whose name is a credential's ("password=…", "?token=…", "--api-key '…'");
  // "Bearer …" as the value is hidden with its credential.
  std::size_t named_value(std::size_t equals) {
    const std::size_t low = floor();
    std::size_t name_end = equals;
    while (name_end > low && is_space(text_[name_end - 1])) --name_end;
    std::size_t name = name_end;
    while (name > low && is_pair_name_char(text_[name - 1])) --name;
    std::size_t letter = name;
    while (letter < name_end && text_[letter] == '-') ++letter;
    if (letter == name_end || !is_letter(text_[letter]) || !is_credential_name(text_.substr(name, name_end - name))) {
      return equals + 1;
    }
    std::size_t value = equals + 1;
    while (value < size() && is_space(text_[value])) ++value;
    std::size_t end = value_end(value, ends_pair_value);
    if (end > value && scheme_word(value) == end - value) {
      while (end < size() && is_space(text_[end])) ++end;
      while (end < size() && (is_scheme_credential_char(text_[end]) || text_[end] == '=')) ++end;
    }
    hide(value, end);
    return std::max(end, value);
  }

  std::size_t colon(std::size_t at) {
    if (text_.substr(at, 3) == "://") return url(at);
    const std::size_t low = floor();
    // "Name: value", as a header or a YAML line writes it: the rest of the line.
    std::size_t name = at;
    while (name > low && is_header_name_char(text_[name - 1])) --name;
    if (name < at) return is_credential_name(text_.substr(name, at - name)) ? line_value(at + 1) : at + 1;
    // "'name': value" or "\"name\": value", as a dict or a cut object writes it: one value.
    std::size_t close = at;
    while (close > low && is_space(text_[close - 1])) --close;
    if (close == low || !is_quote(text_[close - 1])) return at + 1;
    const char quote = text_[--close];
    std::size_t open = close;
    while (open > low && is_pair_name_char(text_[open - 1])) --open;
    if (open == close || open == low || text_[open - 1] != quote) return at + 1;
    if (!is_credential_name(text_.substr(open, close - open))) return at + 1;
    std::size_t value = at + 1;
    while (value < size() && is_space(text_[value])) ++value;
    const std::size_t end = value_end(value, ends_member_value);
    if (!carries_nothing(text_.substr(value, end - value))) hide(value, end);
    return std::max(end, value);
  }

  // The rest of the line after "Name:", but for its scheme word ("Authorization: Bearer …").
  std::size_t line_value(std::size_t value) {
    while (value < size() && is_blank(text_[value])) ++value;
    if (const std::size_t word = scheme_word(value); word > 0 && value + word < size() && is_blank(text_[value + word])) {
      value += word;
      while (value < size() && is_blank(text_[value])) ++value;
    }
    std::size_t end = value;
    while (end < size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    hide(value, end);
    return std::max(end, value);
  }

  // "scheme://user:password@host": the password up to the authority's last "@".
  std::size_t url(std::size_t mark) {
    std::size_t scheme = mark;
    const std::size_t low = floor();
    while (scheme > low && is_scheme_char(text_[scheme - 1])) --scheme;
    if (scheme == mark || !is_letter(text_[scheme])) return mark + 1;
    std::size_t at = mark + 3;
    while (at < size() && !ends_url_part(text_[at]) && text_[at] != '@' && text_[at] != ':') ++at;
    if (at >= size() || text_[at] != ':') return mark + 3;
    const std::size_t password = at + 1;
    if (password < no_at_until_) return password;  // the rest of this URL part holds no "@"
    std::size_t end = password, last_at = std::string_view::npos;
    for (; end < size() && !ends_url_part(text_[end]); ++end) {
      if (text_[end] == '@') last_at = end;
    }
    if (last_at == std::string_view::npos) {
      no_at_until_ = end;
      return password;
    }
    if (last_at > password && text_.substr(password, last_at - password) != kRedacted) {
      rewrite_.replace(password, last_at, kRedacted);
    }
    return last_at + 1;
  }

  std::string_view text_;  // the text up to the end of the range
  std::size_t begin_;
  Rewrite& rewrite_;
  std::size_t no_at_until_ = 0;
  std::size_t no_quote_from_[2] = {std::string_view::npos, std::string_view::npos};
};

}  // namespace

bool may_hold_anything(std::string_view text) {
  return find_first(
             text, 0,
             MD_HIT16(_mm_or_si128(_mm_or_si128(equal(folded16(bytes), '{'), equal(folded16(bytes), 'b')),
                                   _mm_or_si128(equal(bytes, '='), equal(bytes, ':')))),
             [](char c) { return folded(c) == '{' || folded(c) == 'b' || c == '=' || c == ':'; }) < text.size();
}

std::size_t next_structural_byte(std::string_view text, std::size_t from) {
  return find_first(
      text, from,
      MD_HIT16(_mm_or_si128(_mm_or_si128(equal(folded16(bytes), '{'), equal(folded16(bytes), '}')), equal(bytes, '"'))),
      [](char c) { return folded(c) == '{' || folded(c) == '}' || c == '"'; });
}

std::size_t next_opening_bracket(std::string_view text, std::size_t from) {
  return find_first(text, from, MD_HIT16(equal(folded16(bytes), '{')), [](char c) { return folded(c) == '{'; });
}

std::size_t next_quote_or_backslash(std::string_view text, std::size_t from) {
  return find_first(text, from, MD_HIT16(_mm_or_si128(equal(bytes, '"'), equal(bytes, '\\'))),
                    [](char c) { return c == '"' || c == '\\'; });
}

void redact_free_text(std::string_view text, std::size_t begin, std::size_t end, Rewrite& rewrite) {
  if (begin >= end) return;
  FreeText(text, begin, end, rewrite).run();
}

}  // namespace md::redaction
