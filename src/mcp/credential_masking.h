#pragma once
// Credentials never reach the log in the clear: the "[MCP TX]" line shows `_meta` secrets masked.
#include <string>

#include "util/json.h"

namespace md::mcp {

inline constexpr const char* kMaskedValue = "***";

// Whether a `_meta` key names a credential (jwtToken, token, apiKey, clientSecret, password,
// authorization, ...). A progress token is not one.
bool is_credential_key(const std::string& key);

// A copy of `params` in which every credential inside a `_meta` object (at any depth) is
// replaced by "***"; nullopt when nothing needed masking.
std::optional<json> masked_for_log(const json& params);

}  // namespace md::mcp
