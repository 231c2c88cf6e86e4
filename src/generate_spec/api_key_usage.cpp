/*
 * Counts which tools send which credential variable and turns the result into summary lines. Every
 * possible variable gets an entry up front, each operation's credentials are then added to the
 * entry of their variable, and entries that no tool uses are dropped at the end.
 */
#include "generate_spec/api_key_usage.h"

#include <map>

namespace md::generate_spec {

ApiKeyUsage api_key_usage(const GenerationConfig& config, const std::vector<OperationGroup>& groups,
                          const ProjectEnvironment& environment) {
  // This order is the order of the result: the shared key, the own variables as met, then the
  // token.
  std::vector<KeyUsage> all{{kApiKeyVariable, std::nullopt, {}}};
  for (const KeyVariable& own : environment.keys.own_variables()) all.push_back({own.env, own.scheme, {}});
  all.push_back({kBearerVariable, std::nullopt, {}});
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < all.size(); ++i) index.emplace(all[i].env, i);
  ApiKeyUsage usage;
  for (const OperationGroup& group : groups) {
    for (const GroupedOperation& op : group.operations) {
      ++usage.tools;
      for (const ApiKeyPlace& place : environment.keys.credentials(op.api, config.features.auth)) {
        // at() finds every place, since credentials() hands out only API_KEY, an own variable or
        // the bearer variable, all listed above.
        std::vector<std::string>& tools = all[index.at(place.env)].tools;
        // Two keys of one operation may share a variable. They arrive one after the other, so
        // comparing with the last entry is enough to count the tool once.
        if (tools.empty() || tools.back() != op.names.tool) tools.push_back(op.names.tool);
      }
    }
  }
  for (KeyUsage& key : all) {
    if (!key.tools.empty()) usage.variables.push_back(std::move(key));
  }
  return usage;
}

std::string usage_text(const KeyUsage& key, std::size_t tools) {
  // Tested first, so a project with no tools reads "no tool" rather than "every tool".
  if (key.tools.empty()) return "no tool";
  if (key.tools.size() == tools) return "every tool";
  return std::to_string(key.tools.size()) + " of " + std::to_string(tools) + " tools";
}

std::vector<SummaryLine> api_key_summary(const GenerationConfig& config) {
  const std::string& choice = config.features.auth;
  if (choice != "api-key" && choice != "bearer") return {};
  const std::vector<OperationGroup> groups = selected_operation_groups(config);
  const ApiKeyUsage usage = api_key_usage(config, groups, ProjectEnvironment(config, groups));
  // With "bearer" an empty result is normal, as only keys beside the token are listed, and it
  // yields no lines.
  if (usage.variables.empty() && choice == "api-key") {
    return {{"Warning: no tool sends API_KEY: the requirements of the selected operations name no API key", "warn"}};
  }
  std::vector<SummaryLine> lines;
  for (const KeyUsage& key : usage.variables) {
    const bool token = key.env == kBearerVariable;
    const std::string beside = choice == "bearer" ? " beside the bearer token" : token ? " beside their keys" : "";
    lines.push_back({std::string(token ? "Bearer token " : "API key ") + key.env + ": sent" + beside + " by " +
                         usage_text(key, usage.tools),
                     "info"});
  }
  return lines;
}

}  // namespace md::generate_spec
