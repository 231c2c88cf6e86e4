#include "generate_spec/servers.h"

#include <algorithm>
#include <set>

#include "generate_spec/identifier_forms.h"

namespace md::generate_spec {
namespace {

// The length of the URL's scheme and "://", 0 without; the scheme may be a variable.
std::size_t scheme_length(const std::string& url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return 0;
  const bool scheme = std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '{' || c == '}' || c == '_';
  });
  return scheme ? colon + 3 : 0;
}

// The host name of an absolute URL: its authority without user, password and port. A ":" within
// braces belongs to a variable's name.
std::string host_name(const std::string& url) {
  const std::size_t start = scheme_length(url);
  if (start == 0) return "";
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  int depth = 0;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '{') ++depth;
    if (authority[i] == '}' && depth > 0) --depth;
    if (authority[i] == ':' && depth == 0) return authority.substr(0, i);
  }
  return authority;
}

// The variables that the URL holds, in the order it names them first.
std::vector<ServerVariablePlan> variables_of(const ServerTemplate& server) {
  std::vector<ServerVariablePlan> out;
  const std::string host = host_name(server.url);
  std::set<std::string> seen;
  for (std::size_t open = server.url.find('{'); open != std::string::npos; open = server.url.find('{', open + 1)) {
    const std::size_t close = server.url.find('}', open);
    if (close == std::string::npos) break;
    const std::string name = server.url.substr(open + 1, close - open - 1);
    auto found = server.variables.find(name);
    if (found == server.variables.end() || !seen.insert(name).second) continue;
    const ServerVariable& variable = found->second;
    std::optional<std::string> fallback = variable.default_value;
    if (!fallback && variable.choices && !variable.choices->empty()) fallback = variable.choices->front();
    const bool allowed = fallback && variable.choices &&
                         std::find(variable.choices->begin(), variable.choices->end(), *fallback) !=
                             variable.choices->end();
    const bool in_host = host.find("{" + name + "}") != std::string::npos;
    const std::string stem = environment_name(name);
    out.push_back({name, "SERVER_" + (stem.empty() ? "VARIABLE" : stem), fallback, in_host && !allowed,
                   variable.description});
  }
  return out;
}

// The URL's host and path in the environment's form, the lowest free number from 2 after it
// where another variable has the name, and "_BASE_URL".
std::string claim_server_env(std::set<std::string>& taken, const std::string& url) {
  std::string stem = environment_name(url.substr(scheme_length(url)));
  if (stem.empty()) stem = "SERVER";
  std::string name = stem + "_BASE_URL";
  for (int n = 2; taken.count(name); ++n) name = stem + "_" + std::to_string(n) + "_BASE_URL";
  taken.insert(name);
  return name;
}

// The URL that tells the operation's server apart: its template where it holds variables.
std::optional<std::string> own_url(const ParsedApi& api) {
  if (!api.servers || api.servers->empty() || api.base_url.empty()) return std::nullopt;
  return api.server ? api.server->url : api.base_url;
}

}  // namespace

ProjectServers::ProjectServers(const GenerationConfig& config, const std::vector<OperationGroup>& groups) {
  const ParsedSpec& spec = config.spec;
  base_url_ = spec.server ? spec.server->url : spec.base_url;
  if (spec.server) base_variables_ = variables_of(*spec.server);
  std::set<std::string> taken{"API_BASE_URL"};
  for (const OperationGroup& group : groups) taken.insert(environment_prefix(group.name) + "_BASE_URL");
  for (const OperationGroup& group : groups) {
    for (const GroupedOperation& op : group.operations) {
      const std::optional<std::string> url = own_url(op.api);
      if (!url || *url == base_url_) continue;
      auto [found, added] = own_by_url_.emplace(*url, own_.size());
      if (added) {
        ServerPlan plan{claim_server_env(taken, *url), *url, {}, {}};
        if (op.api.server) plan.variables = variables_of(*op.api.server);
        own_.push_back(std::move(plan));
      }
      own_[found->second].tools.push_back(op.names.tool);
    }
  }
}

const ServerPlan* ProjectServers::own(const ParsedApi& api) const {
  const std::optional<std::string> url = own_url(api);
  if (!url) return nullptr;
  auto found = own_by_url_.find(*url);
  return found == own_by_url_.end() ? nullptr : &own_[found->second];
}

}  // namespace md::generate_spec
