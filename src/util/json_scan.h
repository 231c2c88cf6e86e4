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
// it only) nested less than `max_depth` levels whose top-level keys hold no escape: the text the
// strict reader takes, whatever its numbers and escapes look like (a number past a double's range
// is refused by both). An escaped surrogate without its pair sets `lone_surrogates`; without that
// flag to set, such a text is refused (with_lone_surrogates_replaced mends it).
std::optional<std::vector<JsonMember>> scan_json_object(std::string_view text, std::size_t max_depth = kMaxJsonDepth,
                                                       bool* lone_surrogates = nullptr);

// The top-level members of a text that begins as a JSON object, read by their brackets and
// quotation marks alone up to the first fault: what a value holds (its depth, its escapes, its
// characters) is not looked at, and what follows the fault is not read. Keys are given as
// written between their quotation marks. For a text no reader takes, to find what it can of it.
std::vector<JsonMember> tolerant_top_level_members(std::string_view text);

// The position after the JSON string that starts at `at` (a quotation mark), npos when the text
// there is no valid string; `escaped` is set when it holds an escape. An escaped surrogate is
// refused unless `surrogates`; one without its pair then sets `lone_surrogate` when given.
std::size_t json_string_end(std::string_view text, std::size_t at, bool& escaped, bool surrogates = false,
                            bool* lone_surrogate = nullptr);

// `text` with every escaped surrogate that lacks its pair written as "\ufffd" (as long as the
// escape it replaces, so positions stay); nullopt when it holds none. Backslashes stand only
// inside strings in JSON, so the escapes are read in pairs from the start.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text);
// The same in place.
void replace_lone_surrogates(std::string& text);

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
