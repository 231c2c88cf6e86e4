#pragma once
// Trimming of the characters with the Unicode White_Space property (not only ASCII space).
#include <string_view>

namespace md {

std::string_view trim_unicode_space(std::string_view text);
std::string_view trim_unicode_space_end(std::string_view text);

}  // namespace md
