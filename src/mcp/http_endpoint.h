#pragma once
// Where an event-stream connection posts its messages: the endpoint event's text, resolved
// against the server URL.
#include <string>

#include "util/result.h"

namespace md::mcp {

// A text of 4 bytes or more beginning with "http" is taken as it is; anything else is resolved
// as a reference relative to `url`. Failures: "Invalid base URL: {}", "Failed to resolve endpoint
// URL: {}".
Result<std::string> resolve_endpoint(const std::string& url, const std::string& endpoint);

}  // namespace md::mcp
