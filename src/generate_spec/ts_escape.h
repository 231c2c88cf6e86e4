#pragma once
// Escaping of outside texts for the places of a TypeScript source where they are inserted, so
// that a text stays text. Ordinary texts come out unchanged.
#include <string>
#include <string_view>

namespace md::generate_spec {

// Inside '...': backslash, quote, CR, LF, U+2028 and U+2029.
std::string ts_single_quoted(std::string_view text);

// Inside `...`: backslash, backtick, "${" and CR (which the language would turn into LF).
std::string ts_template_text(std::string_view text);

// Inside /* ... */: "*/" is broken up.
std::string ts_comment_text(std::string_view text);

}  // namespace md::generate_spec
