#pragma once
#include <string>
#include <string_view>

namespace md::generate_spec {

// Replaces every occurrence of `from` (not empty), found left to right without overlap.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace md::generate_spec
