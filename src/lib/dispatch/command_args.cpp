/*
 * Looks up named values in a call's JSON and copies them out as C++ types. The getters go through
 * find(), which yields null for a raw payload or a non-object, or through required(), which turns
 * a missing value into an ArgumentError. Each then checks the JSON kind before converting, so a
 * wrong value ends the call with its key and what was expected. The JSON is held by reference and
 * must outlive the reader.
 */
#include "lib/dispatch/command_args.h"

namespace md {
namespace {

[[noreturn]] void wrong_kind(const char* key, const char* expected, const json& value) {
  throw ArgumentError{key, std::string("expected ") + expected + ", found " + json_kind_text(value)};
}

// Checked before a value is copied: copying recurses once per level.
void check_nesting(const char* key, const json& value) {
  if (!json_nesting_within(value)) {
    throw ArgumentError{key, "nested " + std::to_string(kMaxJsonDepth) + " levels deep or deeper"};
  }
}

bool is_integer(const json& v) { return v.is_number_integer(); }  // signed or unsigned
// Expects an integer. The unsigned test comes first because 18446744073709551615 would read as -1
// through int64_t.
bool is_negative(const json& v) { return !v.is_number_unsigned() && v.get<std::int64_t>() < 0; }

}  // namespace

const json* CommandArgs::find(const char* key) const {
  if (raw_payload_ || !args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

const json& CommandArgs::required(const char* key) const {
  // Tested before the lookup, so that the caller learns why no key could have been found.
  if (raw_payload_) throw ArgumentError{key, "the call carries raw bytes, not JSON arguments"};
  const json* v = find(key);
  if (!v) throw ArgumentError{key, "missing required key"};
  return *v;
}

std::string CommandArgs::text(const char* key) const {
  const json& v = required(key);
  if (!v.is_string()) wrong_kind(key, "a string", v);
  return v.get<std::string>();
}

std::optional<std::string> CommandArgs::optional_text(const char* key) const {
  const json* v = find(key);
  // An explicit null counts as absent, here and in the other optional getters.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) wrong_kind(key, "a string", *v);
  return v->get<std::string>();
}

std::vector<std::string> CommandArgs::texts(const char* key) const {
  const json& v = required(key);
  if (!v.is_array()) wrong_kind(key, "an array of strings", v);
  std::vector<std::string> out;
  for (const json& item : v) {
    // One wrong item rejects the whole array; an empty array gives an empty vector.
    if (!item.is_string()) wrong_kind(key, "an array of strings", item);
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::map<std::string, std::string>> CommandArgs::optional_text_map(const char* key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_object()) wrong_kind(key, "an object of strings", *v);
  std::map<std::string, std::string> out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    // The error carries the argument's key, not the member's, and states the kind found.
    if (!it->is_string()) wrong_kind(key, "an object of strings", *it);
    out[it.key()] = it->get<std::string>();
  }
  return out;
}

std::optional<json> CommandArgs::optional_json(const char* key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  check_nesting(key, *v);
  return *v;
}

std::uint16_t CommandArgs::port(const char* key) const {
  const json& v = required(key);
  if (!is_integer(v)) wrong_kind(key, "an integer from 0 to 65535", v);
  if (is_negative(v)) {
    throw ArgumentError{key, "expected an integer from 0 to 65535, found a negative number"};
  }
  // Compared in 64 bits before narrowing: 65536 cast to 16 bits would become 0. Port 0 itself is
  // accepted.
  if (v.get<std::uint64_t>() > 65535) {
    throw ArgumentError{key, "expected an integer from 0 to 65535, found a larger number"};
  }
  return static_cast<std::uint16_t>(v.get<std::uint64_t>());
}

std::optional<std::uint64_t> CommandArgs::optional_index(const char* key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!is_integer(*v)) wrong_kind(key, "an integer of 0 or more", *v);
  if (is_negative(*v)) {
    throw ArgumentError{key, "expected an integer of 0 or more, found a negative number"};
  }
  return v->get<std::uint64_t>();
}

json CommandArgs::object(const char* key) const {
  const json& v = required(key);
  if (!v.is_object()) wrong_kind(key, "an object", v);
  check_nesting(key, v);
  return v;
}

}  // namespace md
