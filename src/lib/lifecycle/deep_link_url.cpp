#include "lib/lifecycle/deep_link_url.h"

#include "util/text.h"

namespace md {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Host code points that an opaque host may not hold.
bool forbidden_host_char(char c) {
  switch (c) {
    case '\0': case ' ': case '#': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<std::string> url_query(const std::string& raw) {
  // Leading and trailing C0 controls and blanks are dropped; tabs and line breaks anywhere too.
  std::size_t begin = 0, end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string url;
  for (std::size_t i = begin; i < end; ++i) {
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') url += raw[i];
  }

  std::size_t i = 0;
  // A scheme must begin with a letter; digits, plus, minus and dot are accepted from the second
  // character on.
  if (url.empty() || !is_alpha(url[0])) return fail("relative URL without a base");
  while (i < url.size() && (is_alpha(url[i]) || is_digit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.')) {
    ++i;
  }
  if (i >= url.size() || url[i] != ':') return fail("relative URL without a base");
  ++i;

  // The authority is optional: without the two slashes the host and port checks are skipped and
  // the query search starts right after the scheme's colon.
  if (url.compare(i, 2, "//") == 0) {
    i += 2;
    std::size_t authority_end = url.find_first_of("/?#", i);
    if (authority_end == std::string::npos) authority_end = url.size();
    std::string authority = url.substr(i, authority_end - i);
    // The last @ ends the user information, so u@v@host leaves host.
    std::size_t at = authority.rfind('@');
    std::string host_port = at == std::string::npos ? authority : authority.substr(at + 1);
    std::string host = host_port, port;
    // A bracketed address contains colons itself, so the port is looked for after the closing
    // bracket and not at the first colon.
    if (!host_port.empty() && host_port[0] == '[') {
      std::size_t close = host_port.find(']');
      if (close == std::string::npos) return fail("invalid IPv6 address");
      host = host_port.substr(0, close + 1);
      if (close + 1 < host_port.size()) {
        if (host_port[close + 1] != ':') return fail("invalid domain character");
        port = host_port.substr(close + 2);
      }
    } else if (std::size_t colon = host_port.find(':'); colon != std::string::npos) {
      // The split is at the first colon. In a:1:2 the port becomes 1:2 and is refused below as not
      // numeric.
      host = host_port.substr(0, colon);
      port = host_port.substr(colon + 1);
    }
    if (host.empty() && (!port.empty() || at != std::string::npos)) return fail("empty host");
    // Brackets and colons are on the forbidden list, so a bracketed host is left out of this
    // check.
    if (host.empty() || host[0] != '[') {
      for (char c : host) {
        if (forbidden_host_char(c)) return fail("invalid domain character");
      }
    }
    for (char c : port) {
      if (!is_digit(c)) return fail("invalid port number");
    }
    // The length test comes first so that stoul sees five digits at most and cannot overflow.
    // 65536 passes the length test and fails on its value.
    if (port.size() > 5 || (!port.empty() && std::stoul(port) > 65535)) return fail("invalid port number");
    i = authority_end;
  }

  std::size_t question = url.find('?', i);
  std::size_t hash = url.find('#', i);
  // A question mark after the hash belongs to the fragment: x:p#a?b has no query and gives an
  // empty string, which is not a failure.
  if (question == std::string::npos || (hash != std::string::npos && hash < question)) return std::string();
  std::size_t stop = hash == std::string::npos ? url.size() : hash;
  return url.substr(question + 1, stop - question - 1);
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& piece : split(query, '&')) {
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    std::string name = eq == std::string::npos ? piece : piece.substr(0, eq);
    // A piece without an equals sign is a name with an empty value, so it still counts as present.
    std::string value = eq == std::string::npos ? "" : piece.substr(eq + 1);
    for (std::string* part : {&name, &value}) {
      for (char& c : *part) {
        // Done before the percent escapes are decoded so that an escaped plus survives: a%2Bb+c
        // becomes "a+b c".
        if (c == '+') c = ' ';
      }
      *part = utf8_lossy(percent_decode(*part));
    }
    pairs.emplace_back(std::move(name), std::move(value));
  }
  return pairs;
}

std::map<std::string, std::string> query_values(const std::string& query) {
  std::map<std::string, std::string> values;
  for (auto& [name, value] : parse_form_urlencoded(query)) values[name] = value;
  return values;
}

}  // namespace md
