#pragma once
// The backend's plain log lines: one line per call, flushed at once.
#include <string>
#include <string_view>

namespace md {

void log_out(std::string_view line);  // standard output
void log_err(std::string_view line);  // standard error

// A URL as log lines show it: without its query and fragment, which may carry keys.
std::string url_without_query(std::string_view url);

}  // namespace md
