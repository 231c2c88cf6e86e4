#include "shell/page_message.h"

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
