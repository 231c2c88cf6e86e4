#pragma once
// The servers of a project beside its groups' base URLs: the own servers of operations and paths,
// each read from an environment variable of its own, and the variables of server URLs, each of
// which the environment can give.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"

namespace md::generate_spec {

struct ServerVariablePlan {
  std::string name;                     // as the URL writes it, in braces
  std::string env;                      // "SERVER_" and the name's environment form, unique in the project
  std::optional<std::string> fallback;  // the document's default, else the first value it allows
  // A part of the scheme, host or port whose default is only an example (the document allows no
  // list of values that holds it): no credential goes to it until the environment sets it.
  bool placeholder = false;
  // A part of the scheme: while the document's value stands, no credential goes over plain http
  // to a host other than loopback.
  bool scheme = false;
  std::optional<std::string> description;
};

struct ServerPlan {
  std::string env;  // the variable of its whole URL
  std::string url;  // the document's URL, its variables in braces
  std::vector<ServerVariablePlan> variables;
  std::vector<std::string> tools;  // the tools whose requests go to it
};

class ProjectServers {
 public:
  ProjectServers(const GenerationConfig& config, const std::vector<OperationGroup>& groups);

  // The operation's own server: the first that it or its path lists, unless that is the
  // document's. The operation must be one of the groups'.
  const ServerPlan* own(const ParsedApi& api) const;
  const std::vector<ServerPlan>& own_servers() const { return own_; }
  // The document's server URL, its variables in braces, and those variables (none without).
  const std::string& base_url() const { return base_url_; }
  const std::vector<ServerVariablePlan>& base_variables() const { return base_variables_; }
  // Every variable name handed out: the groups' base URLs, the own servers' and the variables'.
  const std::set<std::string>& environment_names() const { return taken_; }

 private:
  std::vector<ServerVariablePlan> named(std::vector<ServerVariablePlan> variables);

  std::set<std::string> taken_;
  std::map<std::string, std::string> variable_env_;
  std::string base_url_;
  std::vector<ServerVariablePlan> base_variables_;
  std::vector<ServerPlan> own_;
  std::map<std::string, std::size_t> own_by_url_;
};

}  // namespace md::generate_spec
