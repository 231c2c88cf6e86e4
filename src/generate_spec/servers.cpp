#include "generate_spec/servers.h"

#include <algorithm>
#include <set>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/project_names.h"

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

// Where the parts of an absolute URL's origin end: its scheme before "://", and its host and
// port, the authority after any user and password. All 0 for a relative URL.
struct OriginParts {
  std::size_t scheme_end = 0;
  std::size_t host_start = 0;
  std::size_t end = 0;
};

OriginParts origin_parts(const std::string& url) {
  OriginParts parts;
  const std::size_t start = scheme_length(url);
  if (start == 0) return parts;
  parts.scheme_end = start - 3;
  parts.end = std::min(url.find_first_of("/?#", start), url.size());
  parts.host_start = start;
  for (std::size_t i = start; i < parts.end; ++i) {
    if (url[i] == '@') parts.host_start = i + 1;
  }
  return parts;
}

// Whether the text [start, end) touches [from, to); an empty one, where it stands.
bool touches(std::size_t start, std::size_t end, std::size_t from, std::size_t to) {
  return start == end ? from <= start && start < to : start < to && end > from;
}

// The variables that the URL holds, in the order it names them first, their environment names
// still to be given. Where each falls is read from the URL with the document's values in their
// place, so that one variable may hold a whole origin ("{origin}"), and a value that begins the
// path is none of the host.
std::vector<ServerVariablePlan> variables_of(const ServerTemplate& server) {
  struct Span {
    std::size_t plan;
    std::size_t start;
    std::size_t end;
  };
  std::vector<ServerVariablePlan> out;
  std::vector<Span> spans;
  std::map<std::string, std::size_t> index;
  std::string filled;
  std::size_t from = 0;
  for (std::size_t open = server.url.find('{'); open != std::string::npos; open = server.url.find('{', open + 1)) {
    const std::size_t close = server.url.find('}', open);
    if (close == std::string::npos) break;
    const std::string name = server.url.substr(open + 1, close - open - 1);
    auto found = server.variables.find(name);
    if (found == server.variables.end()) continue;
    const ServerVariable& variable = found->second;
    auto [at, added] = index.emplace(name, out.size());
    if (added) {
      std::optional<std::string> fallback = variable.default_value;
      if (!fallback && variable.choices && !variable.choices->empty()) fallback = variable.choices->front();
      out.push_back({name, "", fallback, false, false, variable.description});
    }
    filled += server.url.substr(from, open - from);
    const std::size_t start = filled.size();
    filled += out[at->second].fallback.value_or(server.url.substr(open, close - open + 1));
    spans.push_back({at->second, start, filled.size()});
    from = close + 1;
  }
  filled += server.url.substr(std::min(from, server.url.size()));
  const OriginParts parts = origin_parts(filled);
  for (const Span& span : spans) {
    ServerVariablePlan& plan = out[span.plan];
    const ServerVariable& variable = server.variables.at(plan.name);
    const bool allowed = plan.fallback && variable.choices &&
                         std::find(variable.choices->begin(), variable.choices->end(), *plan.fallback) !=
                             variable.choices->end();
    const bool in_scheme = touches(span.start, span.end, 0, parts.scheme_end);
    const bool in_origin = in_scheme || touches(span.start, span.end, parts.host_start, parts.end);
    plan.scheme = plan.scheme || in_scheme;
    plan.placeholder = plan.placeholder || (in_origin && !allowed);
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
  taken_.insert("API_BASE_URL");
  for (const OperationGroup& group : groups) taken_.insert(group.base_env);
  if (spec.server) base_variables_ = named(variables_of(*spec.server));
  for (const OperationGroup& group : groups) {
    for (const GroupedOperation& op : group.operations) {
      const std::optional<std::string> url = own_url(op.api);
      if (!url || *url == base_url_) continue;
      auto [found, added] = own_by_url_.emplace(*url, own_.size());
      if (added) {
        ServerPlan plan{claim_server_env(taken_, *url), *url, {}, {}};
        if (op.api.server) plan.variables = named(variables_of(*op.api.server));
        own_.push_back(std::move(plan));
      }
      own_[found->second].tools.push_back(op.names.tool);
    }
  }
}

// One variable name is one environment variable in every server URL; two names of one form get
// apart by a number.
std::vector<ServerVariablePlan> ProjectServers::named(std::vector<ServerVariablePlan> variables) {
  for (ServerVariablePlan& v : variables) {
    auto found = variable_env_.find(v.name);
    if (found == variable_env_.end()) {
      const std::string stem = environment_name(v.name);
      found = variable_env_.emplace(v.name, claim_unique(taken_, "SERVER_" + (stem.empty() ? "VARIABLE" : stem), "_")).first;
    }
    v.env = found->second;
  }
  return variables;
}

const ServerPlan* ProjectServers::own(const ParsedApi& api) const {
  const std::optional<std::string> url = own_url(api);
  if (!url) return nullptr;
  auto found = own_by_url_.find(*url);
  return found == own_by_url_.end() ? nullptr : &own_[found->second];
}

}  // namespace md::generate_spec
