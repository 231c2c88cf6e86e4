#pragma once
// The parts of the redaction that read text byte by byte: the rewrite that collects the
// replacements, the byte searches, and the rules for credentials written into free text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/redaction.h"

namespace md::redaction {

// A rewrite of a text: parts kept as they are and replacements, made in the order of the text
// and built only once one is made.
class Rewrite {
 public:
  explicit Rewrite(std::string_view text) : text_(text) {}
  // Replaces text[begin, end); a range before the end of the last replacement is left alone.
  void replace(std::size_t begin, std::size_t end, std::string_view with);
  // Where the last replacement ended: what lies before it is no longer looked at.
  std::size_t replaced_up_to() const { return from_; }
  // The rewritten text; nullopt when nothing was replaced.
  std::optional<std::string> finish();

 private:
  std::string_view text_;
  std::string out_;
  std::size_t from_ = 0;
  bool changed_ = false;
};

// Whether `text` holds a byte that anything to redact starts or needs: a bracket, "=", ":" or a
// "b" (of "Bearer" and "Basic") in either case. Read sixteen bytes at a time.
bool may_hold_anything(std::string_view text);

// The first position at or after `from` of a quotation mark or a bracket ({ [ } ]); the size
// when there is none.
std::size_t next_structural_byte(std::string_view text, std::size_t from);
// The first position at or after `from` of "{" or "["; the size when there is none.
std::size_t next_opening_bracket(std::string_view text, std::size_t from);
// The first position at or after `from` of a quotation mark or a backslash; the size when none.
std::size_t next_quote_or_backslash(std::string_view text, std::size_t from);

// Replaces the credentials written into the free text text[begin, end): "Bearer …" and
// "Basic …" credentials, URL passwords, "name=value" and "Name: value" (a header, a YAML or
// log line; the name also in quotes, as a dict or an object cut from its start shows it)
// whose name is a credential's. One pass: the work is linear in the text.
void redact_free_text(std::string_view text, std::size_t begin, std::size_t end, Rewrite& rewrite);

}  // namespace md::redaction
