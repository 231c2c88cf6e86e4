/*
 * Puts "csp=strict" into the query of a page address when the stored mode calls for it. The
 * address is cut into fragment, query and base, the query is split into parameters, and the result
 * is joined again in that order. A window's first address takes the same path as a later load.
 */
#include "shell/start_address.h"

#include <vector>

#include "util/text.h"

namespace md::shell {
namespace {

constexpr std::string_view kStrictParameter = "csp=strict";

// Matches the whole name, so "csp" and "csp=off" count but "cspx=1" does not.
bool names_csp(std::string_view parameter) {
  return parameter == "csp" || starts_with(parameter, "csp=");
}

// The parameters of a query, in order; empty ones left out.
std::vector<std::string_view> parameters_of(std::string_view query) {
  std::vector<std::string_view> parameters;
  while (!query.empty()) {
    size_t end = query.find('&');
    if (std::string_view parameter = query.substr(0, end); !parameter.empty()) parameters.push_back(parameter);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return parameters;
}

}  // namespace

std::string strict_page_address(std::string_view address, const Result<std::string>& stored_mode) {
  if (!stored_mode || *stored_mode != "strict") return std::string(address);
  size_t hash = address.find('#');
  std::string_view fragment = hash == std::string_view::npos ? std::string_view() : address.substr(hash);
  std::string_view rest = address.substr(0, hash);
  size_t question = rest.find('?');
  std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
  std::vector<std::string_view> parameters = parameters_of(query);
  for (std::string_view parameter : parameters) {
    if (parameter == kStrictParameter) return std::string(address);
  }
  // With "p?a=1&csp=off#top" this starts as "p?", the loop makes it "p?a=1&", and the end gives
  // "p?a=1&csp=strict#top". Without a question mark, the whole of `rest` is the base.
  std::string strict = std::string(rest.substr(0, question)) + "?";
  for (std::string_view parameter : parameters) {
    if (!names_csp(parameter)) strict.append(parameter).push_back('&');
  }
  return strict.append(kStrictParameter).append(fragment);
}

std::string window_start_address(std::string_view origin, std::string_view start_page,
                                 const Result<std::string>& stored_mode) {
  return strict_page_address(std::string(origin) + "/" + std::string(start_page), stored_mode);
}

}  // namespace md::shell
