#pragma once
// The page side of the command channel.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace md::shell::gtk {

inline constexpr const char* kChannelWorld = "marrowdesk";
inline constexpr const char* kChannelHandler = "marrowdesk";
// Answers at least this long are fetched by the page, not read as a script; the memory freed
// after one goes back to the system.
inline constexpr std::size_t kLargeAnswerBytes = 1024 * 1024;

// Main world of the application's top frame: `window.__MARROWDESK__` with `invoke` and `listen`.
// It has no reach of its own: calls travel by window messages to the isolated world.
const char* page_global_script();
// Isolated world of the application's top frame: takes calls posted by the top frame itself and
// hands them to the backend; refuses calls from any other window (sub-frames, other origins).
const char* isolated_bridge_script();

// The size of an answer's JSON text as the backend wrote it: its UTF-8 bytes and its characters
// (UTF-16 code units, as the page counts them). The page notes it beside the parsed answer
// (`answerSize`), so that what keeps only the head of a large answer can still say how large it was.
struct AnswerSize {
  std::size_t bytes = 0;
  std::size_t characters = 0;
};
AnswerSize answer_size(std::string_view utf8);

// Script texts that carry backend data into the page as JSON string literals (every character
// outside printable ASCII escaped), never as code.
std::string settle_script(const std::string& call_id, bool ok, const std::string& text, AnswerSize size = {});
// Settles the call with the answer the page fetches from `address` (the shell's held answer).
std::string settle_from_script(const std::string& call_id, bool ok, const std::string& address, AnswerSize size = {});
std::string deliver_event_script(const std::string& event, const std::string& payload_json);
std::string js_string_literal(const std::string& text);

// A JSON text (UTF-8) whose characters all lie in Latin-1, with those beyond ASCII written as
// `\u00XX`; nothing when it has a character beyond Latin-1 or none beyond ASCII. A fetched answer
// with any character beyond ASCII decodes in the page to UTF-16, which the page parses at less than
// half the speed and whose strings it keeps at twice the size; an ASCII one it keeps a byte a
// character, and so the strings it parses from it.
std::optional<std::string> latin1_json_as_ascii(std::string_view json_text);

}  // namespace md::shell::gtk
