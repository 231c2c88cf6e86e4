/*
 * Each function copies the text byte by byte into a new string and puts an escaped form in place
 * of whatever would end or alter the surrounding TypeScript literal or comment. They share no
 * state and differ in what they treat as special, so a result fits only the kind of place its
 * function is for.
 */
#include "generate_spec/ts_escape.h"

namespace md::generate_spec {
namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

}  // namespace

std::string ts_single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with(kLineSeparator)) {
      out += "\\u2028";
      // The separator takes three bytes; the loop's own step passes the last one.
      i += kLineSeparator.size() - 1;
    } else if (rest.starts_with(kParagraphSeparator)) {
      out += "\\u2029";
      i += kParagraphSeparator.size() - 1;
    } else if (text[i] == '\\') {
      out += "\\\\";
    } else if (text[i] == '\'') {
      out += "\\'";
    } else if (text[i] == '\n') {
      out += "\\n";
    } else if (text[i] == '\r') {
      out += "\\r";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ts_template_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '`') {
      out += "\\`";
    } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      // A lone "$" needs no escape: "$5" stays as it is, while "${a}" becomes "\${a}".
      out += "\\$";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ts_comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
  }
  return out;
}

}  // namespace md::generate_spec
