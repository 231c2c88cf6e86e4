#pragma once
// Small pieces of the records the workspace commands answer.
#include <optional>
#include <string>

#include "util/json.h"

namespace md {

inline ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

}  // namespace md
