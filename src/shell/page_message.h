#pragma once
// Reading one command call that a page sent over the channel: the text
// {"id": <text>, "cmd": <text>, "args": <value>} (or "raw": <base64> for bytes, or "unreadable"
// when the page could not turn its arguments into JSON). The page writes "id" first.
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace md::shell {

struct PageMessage {
  std::string id;
  std::string name;
  json args = json::object();
  bool raw_payload = false;
  bool unreadable = false;  // the page could not send its arguments
};

struct PageMessageRead {
  std::optional<PageMessage> message;  // read whole
  // When the message could not be read but its call id could: that call is answered with `error`.
  std::optional<std::string> refused_id;
  std::string error;
};

// Reads with the strict reader and its depth limit, once and in place; a text longer than
// `max_bytes` is refused unread. A text without a readable call id is neither a message nor
// refused: nothing can answer it.
PageMessageRead read_page_message(std::string_view text, std::size_t max_bytes);

}  // namespace md::shell
