#pragma once
// The one redaction of credentials in printed text, by the same rules as the interface's saved
// records: members named as credentials hold "[redacted]", and texts have their "Bearer …" and
// "Basic …" credentials, URL passwords and "password=…" or "Cookie: …" values replaced, the
// JSON they hold redacted as JSON. Any text is read, whole JSON or not (a line cut off, an object
// among words, a reply nested however deeply), in one pass whose cost is linear in the text.
#include <optional>
#include <string>
#include <string_view>

#include "util/text.h"

namespace md {

inline constexpr std::string_view kRedacted = "[redacted]";

// Whether a member name names a credential: its last words, joined in lower case, are one of the
// known names ("apiKey", "X-API-Key", "client_secret", "Set-Cookie" are; "tokenCount" is not).
bool is_credential_name(std::string_view name);

// `text` (JSON, JSON among words, or free text) with its credentials replaced; nullopt when it
// holds none. JSON keeps its own layout: only the redacted values change.
std::optional<std::string> redacted_text(std::string_view text);

// `text` as it may be printed: redacted, or as it is.
std::string_view printable_text(std::string_view text, std::string& storage);

// `quoted_excerpt` of the redacted text: its head is redacted with the text that follows the
// cut in view, so that a credential the cut splits is hidden too; the cost is bounded by the
// excerpt, not the text.
std::string printable_excerpt(std::string_view text, std::size_t max_bytes = kMaxQuotedBytes);

}  // namespace md
