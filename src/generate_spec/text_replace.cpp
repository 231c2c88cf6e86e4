/*
 * Builds a new string in one pass from left to right.
 */
#include "generate_spec/text_replace.h"

namespace md::generate_spec {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  // The search resumes after the match, so inserted text is not searched: "aaa" with "aa" to "b"
  // gives "ba".
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out += to;
  }
  out.append(text, start);
  return out;
}

}  // namespace md::generate_spec
