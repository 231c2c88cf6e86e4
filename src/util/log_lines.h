#pragma once
// The backend's plain log lines. `log_out` and `log_err` write a line and flush at once; a held
// line goes out with the next flush of standard output, in order with the others, so that a
// burst of lines costs one write.
#include <string>
#include <string_view>

namespace md {

void log_out(std::string_view line);  // standard output
void log_err(std::string_view line);  // standard error

// `prefix` and `text` as one line of standard output, written at the next flush (or at once
// when the held lines pass 64 KiB).
void log_out_held(std::string_view prefix, std::string_view text);
// Writes the held lines of standard output, if any.
void flush_log_out();

// Outside text (a server's lines) as a printed line may show it: every control character but tab
// (C0, DEL and the C1 range U+0080-U+009F, which terminals obey as commands) as a visible escape,
// "\x1b" or "\u009b", so that no peer writes a control sequence to the user's terminal. `text` is
// UTF-8; when it holds none of them it comes back as it is, else the escaped text is built in
// `storage`.
std::string_view terminal_safe(std::string_view text, std::string& storage);
std::string terminal_safe(std::string_view text);

// A URL as log lines show it: without its query and fragment, which may carry keys, cut as
// `quoted_excerpt` cuts and terminal-safe (a server names the endpoint of its event stream).
std::string url_without_query(std::string_view url);

}  // namespace md
