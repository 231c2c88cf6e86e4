#include "shell/page_message.h"

#include "util/text.h"

namespace md::shell {
namespace {

// The call id of a message the strict reader refused: the JSON string right after `{"id":`.
std::optional<std::string> leading_call_id(std::string_view text) {
  constexpr std::string_view kStart = R"({"id":")";
  if (text.substr(0, kStart.size()) != kStart) return std::nullopt;
  for (std::size_t i = kStart.size(); i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      auto token = read_json_strict(text.substr(kStart.size() - 1, i - kStart.size() + 2));
      if (!token || !token->value.is_string()) return std::nullopt;
      return token->value.get<std::string>();
    }
  }
  return std::nullopt;
}

std::optional<unsigned> escaped_code_unit(std::string_view text, std::size_t at) {  // at: the backslash
  if (at + 6 > text.size() || text[at + 1] != 'u') return std::nullopt;
  unsigned code = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char h = text[i];
    const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    code = code * 16 + unsigned(digit);
  }
  return code;
}

// The offset of the first escaped surrogate without its partner: what JSON.stringify writes for
// one, and what the strict reader refuses. Found without reading the text as JSON, so that the
// refusal of a long message costs one pass and no copy of it.
std::optional<std::size_t> lone_surrogate_escape(std::string_view text) {
  for (std::size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 2)) {
    std::size_t run = 1;  // an escape only when an odd run of backslashes ends here
    while (run <= at && text[at - run] == '\\') ++run;
    if (run % 2 == 0) continue;
    auto code = escaped_code_unit(text, at);
    if (!code || *code < 0xD800 || *code > 0xDFFF) continue;
    if (*code >= 0xDC00) return at;
    auto low = at + 6 < text.size() && text[at + 6] == '\\' ? escaped_code_unit(text, at + 6) : std::nullopt;
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return at;
    at += 6;  // the pair's second half
  }
  return std::nullopt;
}

std::optional<std::string> text_member(const json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

PageMessageRead read_page_message(std::string_view text, std::size_t max_bytes) {
  PageMessageRead read;
  if (text.size() > max_bytes) {
    read.refused_id = leading_call_id(text);
    read.error = "Command message of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                 std::to_string(max_bytes) + " bytes (PAGE_MESSAGE_MAX_BYTES)";
    return read;
  }
  if (auto at = lone_surrogate_escape(text)) {
    read.refused_id = leading_call_id(text);
    read.error = "invalid string: surrogate " + std::string(text.substr(*at + 2, 4)) + " without its pair at byte " +
                 std::to_string(*at) + "; last read: '" + quoted_tail(text.substr(0, *at + 6)) + "'";
    return read;
  }
  auto parsed = read_json_strict(text);
  if (!parsed) {
    read.refused_id = leading_call_id(text);
    read.error = parsed.error();
    return read;
  }
  json& value = parsed->value;
  if (!value.is_object()) return read;
  auto id = text_member(value, "id");
  auto name = text_member(value, "cmd");
  if (!id || !name) return read;
  PageMessage message;
  message.id = std::move(*id);
  message.name = std::move(*name);
  if (value.contains("unreadable")) {
    message.unreadable = true;
  } else if (value.contains("raw")) {
    message.raw_payload = true;
  } else if (auto args = value.find("args"); args != value.end()) {
    message.args = std::move(*args);
  }
  read.message = std::move(message);
  return read;
}

}  // namespace md::shell
