#pragma once
// What a project reads from its environment beside the groups' base URLs: the own servers and
// server variables, and the variables of API keys. Made once for the project's groups.
#include <vector>

#include "generate_spec/api_key_place.h"
#include "generate_spec/servers.h"

namespace md::generate_spec {

struct ProjectEnvironment {
  ProjectEnvironment(const GenerationConfig& config, const std::vector<OperationGroup>& groups)
      : servers(config, groups), keys(config.spec, groups, servers.environment_names()) {}

  ProjectServers servers;
  ApiKeyPlaces keys;
};

}  // namespace md::generate_spec
