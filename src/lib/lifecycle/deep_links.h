#pragma once
// Deep links of the scheme marrowdesk: cloud sign-in and OAuth callbacks.
#include <string>

#include "shell/app_handle.h"

namespace md {

// The text with every query and fragment left out: each run that begins at "?" or "#" and ends
// before the next double quotation mark or at the end.
std::string deep_link_log_form(const std::string& text);

void handle_deep_link(const shell::AppHandle& app, const std::string& url);
void on_deep_link_event(const shell::AppHandle& app, const std::string& payload);

}  // namespace md
