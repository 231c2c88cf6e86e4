#include "shell/start_address.h"

#include "util/text.h"

namespace md::shell {
namespace {

constexpr std::string_view kStrictParameter = "csp=strict";

bool names_csp(std::string_view parameter) {
  return parameter == "csp" || starts_with(parameter, "csp=");
}

// The query with every `csp` parameter replaced by "csp=strict" at its end.
std::string strict_query(std::string_view query) {
  std::string kept;
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view parameter = query.substr(0, end);
    if (!parameter.empty() && !names_csp(parameter)) {
      kept.append(parameter);
      kept.push_back('&');
    }
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return kept.append(kStrictParameter);
}

}  // namespace

std::string window_start_address(std::string_view origin, std::string_view start_page,
                                 const Result<std::string>& stored_mode) {
  std::string address = std::string(origin) + "/" + std::string(start_page);
  if (!stored_mode || *stored_mode != "strict") return address;
  size_t hash = address.find('#');
  std::string fragment = hash == std::string::npos ? "" : address.substr(hash);
  std::string rest = address.substr(0, hash);
  size_t question = rest.find('?');
  std::string_view query = question == std::string::npos ? std::string_view() : std::string_view(rest).substr(question + 1);
  std::string path = rest.substr(0, question);
  return path + "?" + strict_query(query) + fragment;
}

}  // namespace md::shell
