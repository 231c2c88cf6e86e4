#pragma once
// Log lines of the HTTP side: whole lines, flushed at once.
#include <string>
#include <string_view>

namespace md::mcp {

void log_line(std::string_view line);        // standard output
void log_error_line(std::string_view line);  // standard error

// A URL as log lines show it: without its query and fragment, which may carry a key or a
// session id.
std::string url_for_log(std::string_view url);

}  // namespace md::mcp
