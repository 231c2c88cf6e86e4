#pragma once
// What a command answers: the JSON text of its result, or its error text.
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace md {

struct JsonText {
  std::string text;
};

using CommandResult = Result<JsonText>;

inline CommandResult answer(const json& value) { return JsonText{to_json_text(value)}; }
inline CommandResult answer(const ordered_json& value) { return JsonText{to_json_text(value)}; }
inline CommandResult answer_null() { return JsonText{"null"}; }

// Turns a feature's result into the command's answer: texts become JSON strings, nothing
// becomes null.
inline CommandResult answer(const Result<void>& result) {
  if (!result) return result.failure();
  return answer_null();
}
inline CommandResult answer(const Result<std::string>& result) {
  if (!result) return result.failure();
  return answer(json(result.value()));
}
inline CommandResult answer(const Result<json>& result) {
  if (!result) return result.failure();
  return answer(result.value());
}
inline CommandResult answer(const Result<ordered_json>& result) {
  if (!result) return result.failure();
  return answer(result.value());
}

}  // namespace md
