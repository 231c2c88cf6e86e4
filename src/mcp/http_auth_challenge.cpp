#include "mcp/http_auth_challenge.h"

#include <cctype>

#include <fmt/format.h>

#include "mcp/http_client.h"
#include "util/text.h"

namespace md::mcp {
namespace {

// A cursor over the header value's grammar: challenges of a scheme token followed by
// comma-separated `name=value` parameters, a value being a token or a quoted string.
class ChallengeReader {
 public:
  explicit ChallengeReader(std::string_view text) : text_(text) {}

  bool at_end() {
    skip(" \t,");
    return pos_ >= text_.size();
  }

  std::string token() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_token_char(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // After a token: true when an '=' (not the padding of a token68) follows.
  bool takes_value() {
    std::size_t at = pos_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    if (at >= text_.size() || text_[at] != '=') return false;
    if (at + 1 < text_.size() && text_[at + 1] == '=') return false;
    pos_ = at + 1;
    skip(" \t");
    return true;
  }

  std::optional<std::string> value() {
    if (pos_ < text_.size() && text_[pos_] == '"') return quoted();
    return token();
  }

  // Skips what cannot be read, so that one bad piece does not hide the challenges after it.
  void skip_unreadable() {
    if (pos_ < text_.size()) ++pos_;
  }

 private:
  static bool is_token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~/:").find(c) != std::string_view::npos;
  }

  void skip(std::string_view blanks) {
    while (pos_ < text_.size() && blanks.find(text_[pos_]) != std::string_view::npos) ++pos_;
  }

  std::optional<std::string> quoted() {
    std::string out;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\\' && pos_ + 1 < text_.size()) c = text_[++pos_];
      out += c;
    }
    return std::nullopt;  // no closing quote
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool usable_address(const std::string& url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"') return false;
  }
  return url_origin(url).has_value();
}

// What the header value holds, in order: a challenge's scheme (lower case, `name` empty) or one
// of its parameters (`name` in lower case). `visit` answers true to stop; false when a quoted
// value has no end.
template <typename Visit>
bool read_challenges(std::string_view www_authenticate, Visit visit) {
  ChallengeReader reader(www_authenticate);
  std::string scheme;
  while (!reader.at_end()) {
    std::string name = reader.token();
    if (name.empty()) {
      reader.skip_unreadable();
      continue;
    }
    if (!reader.takes_value()) {
      scheme = ascii_lower(name);
      if (visit(scheme, std::string_view(), std::string_view())) return true;
      continue;
    }
    auto value = reader.value();
    if (!value) return false;
    if (visit(scheme, ascii_lower(name), *value)) return true;
  }
  return true;
}

// The first value of the Bearer challenge's parameter `wanted` (lower case).
std::optional<std::string> bearer_parameter(std::string_view www_authenticate, std::string_view wanted) {
  std::optional<std::string> found;
  read_challenges(www_authenticate, [&](const std::string& scheme, std::string_view name, std::string_view value) {
    if (scheme == "bearer" && !name.empty() && name == wanted) found = std::string(value);
    return found.has_value();
  });
  return found;
}

bool has_bearer_challenge(std::string_view www_authenticate) {
  bool found = false;
  read_challenges(www_authenticate, [&](const std::string& scheme, std::string_view name, std::string_view) {
    found = scheme == "bearer" && name.empty();
    return found;
  });
  return found;
}

// RFC 6749 scope tokens: visible characters but '"' and '\\'.
bool is_scope_token(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::string bearer_scope(std::string_view www_authenticate) {
  auto value = bearer_parameter(www_authenticate, "scope");
  if (!value) return {};
  std::string scopes;
  std::size_t start = 0;
  while (start <= value->size()) {
    std::size_t end = value->find(' ', start);
    if (end == std::string::npos) end = value->size();
    std::string_view token = std::string_view(*value).substr(start, end - start);
    if (!token.empty()) {
      if (!is_scope_token(token)) return {};
      if (!scopes.empty()) scopes += ' ';
      scopes += token;
    }
    start = end + 1;
  }
  return scopes;
}

std::optional<std::string> bearer_resource_metadata(std::string_view www_authenticate) {
  auto value = bearer_parameter(www_authenticate, "resource_metadata");
  return value && usable_address(*value) ? value : std::nullopt;
}

std::string refusal_challenge_text(int status, std::string_view www_authenticate) {
  std::string text;
  if (status == 403) {
    if (bearer_parameter(www_authenticate, "error") != "insufficient_scope") return text;
    text = R"(, error="insufficient_scope")";
    if (auto scopes = bearer_scope(www_authenticate); !scopes.empty()) text += fmt::format(", scope=\"{}\"", scopes);
  } else if (status != 401) {
    return text;
  }
  if (auto metadata = bearer_resource_metadata(www_authenticate)) {
    text += fmt::format(", resource_metadata=\"{}\"", *metadata);
  } else if (status == 401 && has_bearer_challenge(www_authenticate)) {
    text += R"(, challenge="Bearer")";
  }
  return text;
}

}  // namespace md::mcp
