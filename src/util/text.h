#pragma once
// Small text helpers: UTF-8 validity, lossy decoding, case and trimming.
#include <string>
#include <string_view>
#include <vector>

namespace md {

bool is_valid_utf8(std::string_view bytes);
// Length of the leading run of ASCII bytes, read eight at a time.
std::size_t ascii_prefix_length(std::string_view bytes);

// Replaces every maximal invalid UTF-8 sequence by U+FFFD, as decoders of the web platform do.
std::string utf8_lossy(std::string_view bytes);

// Length of the longest prefix of `bytes` that does not end inside a multi-byte character; the
// rest may be completed by the next chunk of a stream.
std::size_t utf8_complete_prefix(std::string_view bytes);

// The most bytes of any outside input that an error text quotes.
inline constexpr std::size_t kMaxQuotedBytes = 200;
// `text` for an error text: whole when it has at most `max_bytes` bytes, else its first
// `max_bytes` (not ending inside a character) and "… [N more bytes]". Invalid UTF-8 becomes U+FFFD.
std::string quoted_excerpt(std::string_view text, std::size_t max_bytes = kMaxQuotedBytes);
// The same for a text of `total` bytes of which `head` (at least `max_bytes` of it when the
// text is longer) is at hand.
std::string quoted_excerpt_of_head(std::string_view head, std::size_t total, std::size_t max_bytes = kMaxQuotedBytes);
// `quoted_excerpt` of `first` and each of `rest`, joined by `separator` (a command and its
// arguments), built without joining more than it shows.
std::string quoted_excerpt_joined(std::string_view first, const std::vector<std::string>& rest,
                                  std::string_view separator, std::size_t max_bytes = kMaxQuotedBytes);
// The same from the end: "[N bytes before] …" and the last `max_bytes` (from a character's start).
std::string quoted_tail(std::string_view text, std::size_t max_bytes = kMaxQuotedBytes);

bool starts_with(std::string_view text, std::string_view prefix);
// `text` without the UTF-8 byte-order mark at its start, when it has one.
std::string_view without_byte_order_mark(std::string_view text);
bool ends_with(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
std::string_view trim(std::string_view text);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Debug form of a text: in double quotes, with backslashes and quotation marks escaped.
std::string debug_quoted(std::string_view text);
// Debug form of a list of texts: ["a", "b"].
std::string debug_list(const std::vector<std::string>& texts);

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace md
