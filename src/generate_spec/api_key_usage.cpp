#include "generate_spec/api_key_usage.h"

#include <map>

namespace md::generate_spec {

ApiKeyUsage api_key_usage(const std::vector<OperationGroup>& groups, const ProjectEnvironment& environment) {
  ApiKeyUsage usage;
  usage.variables.push_back({kApiKeyVariable, std::nullopt, {}});
  std::map<std::string, std::size_t> index{{kApiKeyVariable, 0}};
  for (const KeyVariable& own : environment.keys.own_variables()) {
    index.emplace(own.env, usage.variables.size());
    usage.variables.push_back({own.env, own.scheme, {}});
  }
  for (const OperationGroup& group : groups) {
    for (const GroupedOperation& op : group.operations) {
      ++usage.tools;
      for (const ApiKeyPlace& place : environment.keys.of(op.api)) {
        std::vector<std::string>& tools = usage.variables[index.at(place.env)].tools;
        if (tools.empty() || tools.back() != op.names.tool) tools.push_back(op.names.tool);
      }
    }
  }
  return usage;
}

std::string usage_text(const KeyUsage& key, std::size_t tools) {
  if (key.tools.empty()) return "no tool";
  if (key.tools.size() == tools) return "every tool";
  return std::to_string(key.tools.size()) + " of " + std::to_string(tools) + " tools";
}

std::vector<SummaryLine> api_key_summary(const GenerationConfig& config) {
  if (config.features.auth != "api-key") return {};
  const std::vector<OperationGroup> groups = selected_operation_groups(config);
  const ApiKeyUsage usage = api_key_usage(groups, ProjectEnvironment(config, groups));
  bool any = false;
  for (const KeyUsage& key : usage.variables) any = any || !key.tools.empty();
  if (!any) {
    return {{"Warning: no tool sends API_KEY: the requirements of the selected operations name no API key", "warn"}};
  }
  std::vector<SummaryLine> lines;
  for (const KeyUsage& key : usage.variables) {
    lines.push_back({"API key " + key.env + ": sent by " + usage_text(key, usage.tools), "info"});
  }
  return lines;
}

}  // namespace md::generate_spec
