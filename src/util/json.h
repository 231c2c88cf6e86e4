#pragma once
// JSON helpers shared by every folder: strict reading and compact writing.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace md {

using json = nlohmann::json;                  // untyped values: keys in byte order
using ordered_json = nlohmann::ordered_json;  // records: keys in declaration order

// The nesting limit of every reader: arrays and objects this many levels deep are refused.
inline constexpr std::size_t kMaxJsonDepth = 128;

// What the values one reader builds may take in memory: asked as the value grows (in steps of a
// mebibyte, and once more when it is whole) with its estimated size so far. A refusal ends the
// reading with `refusal()` as its fault.
class JsonValueBudget {
 public:
  virtual ~JsonValueBudget() = default;
  virtual bool may_take(std::size_t bytes) = 0;
  virtual std::string refusal() const = 0;
};

// A budget of its own for one value: at most `limit` bytes.
class JsonValueLimit : public JsonValueBudget {
 public:
  explicit JsonValueLimit(std::size_t limit) : limit_(limit) {}
  bool may_take(std::size_t bytes) override { return bytes <= limit_; }
  std::string refusal() const override;

 private:
  std::size_t limit_;
};

// "The values read would take more than N bytes of memory".
std::string json_value_bytes_text(std::size_t limit);

struct JsonReadOptions {
  // Arrays and objects nested this deep or deeper are refused (0: no limit).
  std::size_t max_depth = kMaxJsonDepth;
  // An escaped surrogate without its pair ("\ud800") reads as U+FFFD, as a peer's invalid UTF-8
  // does; otherwise it is refused.
  bool lone_surrogates_as_replacement = false;
  // What the value may take in memory (estimated from the nodes it is built of); none: no bound.
  JsonValueBudget* budget = nullptr;
  // What values may take without asking the budget, per byte of the text read so far (counted
  // from the values, so white space earns nothing): ordinary JSON takes up to about eight times
  // its text, a text of tiny values far more. 0: every byte is asked for.
  std::size_t free_bytes_per_text_byte = 0;
};

struct StrictJson {
  json value;
  // Every object key that occurred more than once, as the JSON pointer of the object followed by
  // "/" and the escaped key. The value keeps the key's last occurrence.
  std::vector<std::string> repeated_keys;
};

// Reads exactly one JSON value: white space may surround it, nothing else may follow, and a
// byte-order mark is refused (it is not JSON white space). Errors carry the reader's description.
// Memory grows linearly with the text; `budget` bounds what the value takes, however small its
// parts (a text of tiny numbers takes many times its size).
Result<StrictJson> read_json_strict(std::string_view text, JsonReadOptions options = {});

// True when a repeated key was met directly inside the object at `pointer` ("" is the root).
bool has_repeated_key_in(const StrictJson& parsed, std::string_view pointer);
// True when `key` occurred more than once in the object at `pointer`.
bool has_repeated_key(const StrictJson& parsed, std::string_view pointer, std::string_view key);

// True when no array or object inside `value` (itself included) is nested `max_depth` levels
// deep or deeper, the rule of the reader. Walks without recursion, so any depth is safe to test.
bool json_nesting_within(const json& value, std::size_t max_depth = kMaxJsonDepth);

// The kind of a value for error texts: "null", "a boolean", "an integer", "a string", ...
std::string json_kind_text(const json& value);

// Compact text; invalid UTF-8 inside strings is replaced rather than thrown on.
std::string to_json_text(const json& value);
std::string to_json_text(const ordered_json& value);
// Appends the compact text of `value` to `out`.
void append_json_text(std::string& out, const json& value);
// Appends `text` as a JSON string, as append_json_text would write it.
void append_json_string(std::string& out, std::string_view text);
// The length of what append_json_string writes for `text`.
std::size_t json_string_size(std::string_view text);

// Two-space indented text, no line break after the last brace.
std::string to_pretty_json_text(const ordered_json& value);

}  // namespace md
