#pragma once
// The page side of the command channel.
#include <string>

namespace md::shell::gtk {

inline constexpr const char* kChannelWorld = "marrowdesk";
inline constexpr const char* kChannelHandler = "marrowdesk";

// Main world of the application's top frame: `window.__MARROWDESK__` with `invoke` and `listen`.
// It has no reach of its own: calls travel by window messages to the isolated world.
const char* page_global_script();
// Isolated world of the application's top frame: takes calls posted by the top frame itself and
// hands them to the backend; refuses calls from any other window (sub-frames, other origins).
const char* isolated_bridge_script();

// Script texts that carry backend data into the page as JSON string literals (every character
// outside printable ASCII escaped), never as code.
std::string settle_script(const std::string& call_id, bool ok, const std::string& text);
std::string deliver_event_script(const std::string& event, const std::string& payload_json);
std::string js_string_literal(const std::string& text);

// The body of a function run in the page's main world with the arguments `id`, `ok` ("true" or
// "false") and `text`: a command's answer handed over as a string value, which the page parses once.
inline constexpr const char* kSettleFunctionBody =
    "window.__MARROWDESK_SETTLE__ && window.__MARROWDESK_SETTLE__(id, ok === 'true', text);";

}  // namespace md::shell::gtk
