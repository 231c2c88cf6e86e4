#pragma once
// Reading the OAuth challenge of a refused request (RFC 6750, RFC 9728): where the server says its
// protected-resource metadata is served, and why it refused.
#include <optional>
#include <string>
#include <string_view>

namespace md::mcp {

// The `resource_metadata` parameter of the Bearer challenge in a WWW-Authenticate value, when it
// is an absolute http or https URL of visible characters; nullopt otherwise.
std::optional<std::string> bearer_resource_metadata(std::string_view www_authenticate);

// The scopes the Bearer challenge's `scope` parameter names, separated by single spaces; empty
// when it names none, or anything that is not a list of scope tokens.
std::string bearer_scope(std::string_view www_authenticate);

// What a 401 or 403 answer's challenge tells the interface, to append to the failure's text:
// `, resource_metadata="…"` for a 401 that names it, else `, challenge="Bearer"` for a 401 with a
// Bearer challenge; for a 403 for want of scope `, error="insufficient_scope"` and the scopes it
// asks for (`, scope="…"`) before the metadata. Empty for any other answer.
std::string refusal_challenge_text(int status, std::string_view www_authenticate);

}  // namespace md::mcp
