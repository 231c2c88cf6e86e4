#pragma once
// A validating pass over JSON text that finds the members of its top-level object without
// building any value, for readers that hand values on as text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace md {

struct JsonMember {
  std::string_view key;    // without its quotation marks; it held no escape
  std::string_view value;  // the value's text, without the white space around it
};

// The members of `text`, in their order, when it is exactly one JSON object (white space around
// it only) nested less than `max_depth` levels whose top-level keys hold no escape. nullopt when
// it is not, and also for some text a strict reader takes: numbers with an exponent or of more
// than 300 digits, and escaped surrogates. Callers read those with read_json_strict.
std::optional<std::vector<JsonMember>> scan_json_object(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The top-level members of a text that begins as a JSON object, read by their brackets and
// quotation marks alone up to the first fault: what a value holds (its depth, its escapes, its
// characters) is not looked at, and what follows the fault is not read. Keys are given as
// written between their quotation marks. For a text no reader takes, to find what it can of it.
std::vector<JsonMember> tolerant_top_level_members(std::string_view text);

// The position after the JSON string that starts at `at` (a quotation mark), npos when the text
// there is no valid string; `escaped` is set when it holds an escape. An escaped surrogate is
// refused unless `surrogates`.
std::size_t json_string_end(std::string_view text, std::size_t at, bool& escaped, bool surrogates = false);

// The JSON values written one after another in `text` ("{…}{…}"), each found by its brackets
// and quotation marks alone as tolerant_top_level_members finds a value; empty when the text is
// not only such values (white space between them allowed).
std::vector<std::string_view> tolerant_top_level_values(std::string_view text);

// The text of a valid JSON string token (quotation marks included, as json_string_end finds it):
// escapes decoded, a surrogate escape without its pair as U+FFFD.
std::string json_string_content(std::string_view token);

// Length of the leading run of bytes that a JSON string holds as they are: no quotation mark,
// backslash or control character. Read eight bytes at a time.
std::size_t json_plain_run(std::string_view bytes);

// The content of a string value from scan_json_object when it holds no escape.
std::optional<std::string_view> plain_json_string(std::string_view value);

}  // namespace md
