#pragma once
// A reply body as text, decoded by the character set its content type names.
#include <string>
#include <string_view>

namespace md::mcp {

// UTF-8 when the content type names no character set (or one not known here), with malformed
// sequences replaced by U+FFFD; the Latin-1 family is decoded as windows-1252.
std::string decode_body_text(std::string_view bytes, std::string_view content_type);
// The same, handing the bytes on without a copy when they are already the text.
std::string decode_body_text(std::string&& bytes, std::string_view content_type);

}  // namespace md::mcp
