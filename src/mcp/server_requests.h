#pragma once
// Requests that a server sends to the studio (a message with a method and an id).
#include <optional>

#include "util/json.h"

namespace md::mcp {

bool is_server_request(const json& message);
// The studio's answer: `ping` gets an empty result, anything else the error -32601
// "Method not found". nullopt for a message that is not a server request.
std::optional<json> answer_server_request(const json& message);

}  // namespace md::mcp
