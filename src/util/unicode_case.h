#pragma once
// Full Unicode case mapping of UTF-8 text (special casing included; a capital sigma at the end
// of a word becomes the final form). Invalid UTF-8 is decoded lossily first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace md {

std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

std::vector<std::uint32_t> utf8_decode(std::string_view text);
void utf8_append(std::string& out, std::uint32_t code_point);

}  // namespace md
