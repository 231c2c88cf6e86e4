#pragma once
// Deep links of the scheme marrowdesk: cloud sign-in and OAuth callbacks.
#include <map>
#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "util/json.h"

namespace md {

// A text that may hold several deep links (the raw payload of a deep-link event) with every
// query and fragment left out: each run that begins at "?" or "#" and ends before the next
// double quotation mark that no backslash escapes, or at the end.
std::string deep_link_log_form(const std::string& text);
// One URL or launch argument as printed: everything from its first "?" or "#" on is left out,
// whatever follows (a quotation mark inside a value ends nothing).
std::string deep_link_argument_log_form(const std::string& text);

enum class DeepLinkRoute { cloud_sign_in, oauth_callback, unknown };
DeepLinkRoute deep_link_route(const std::string& url);

// The payloads, keys in byte order, each value a string or null.
ordered_json cloud_sign_in_payload(const std::map<std::string, std::string>& query);
ordered_json oauth_callback_payload(const std::map<std::string, std::string>& query);

// The script that stores the pending record and raises the DOM event in the page. The payload
// travels as a string literal that no value can end.
std::string pending_callback_script(const ordered_json& payload, const std::string& event_name,
                                    const std::string& storage_key, const std::string& console_tag);

void handle_deep_link(const shell::AppHandle& app, const std::string& url);
void on_deep_link_event(const shell::AppHandle& app, const std::string& payload);

}  // namespace md
