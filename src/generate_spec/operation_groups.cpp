/*
 * Walks the collections in document order, keeps the first copy of each selected operation, and
 * files it under its module folder, with one ProjectNames and one prefix set shared by the whole
 * run.
 */
#include "generate_spec/operation_groups.h"

#include <map>
#include <set>

#include "generate_spec/identifier_forms.h"

namespace md::generate_spec {

std::vector<OperationGroup> selected_operation_groups(const GenerationConfig& config) {
  const std::set<std::string> selected(config.selected_apis.begin(), config.selected_apis.end());
  std::set<std::string> taken;
  std::map<std::string, std::size_t> group_of_folder;
  std::vector<OperationGroup> groups;
  ProjectNames names;
  std::set<std::string> prefixes;
  for (const ParsedCollection& collection : config.spec.collections) {
    for (const ParsedApi& api : collection.apis) {
      if (!selected.count(api.id) || !taken.insert(api.id).second) continue;
      const std::string name = group_name(api);
      std::string folder = module_folder_name(name);
      // The index stored here is the one the push_back below gives the new group. For a known
      // folder emplace keeps the earlier index, so `found` leads to the existing group.
      auto [found, added] = group_of_folder.emplace(folder, groups.size());
      if (added) {
        std::string env = claim_unique(prefixes, environment_prefix(name), "_") + "_BASE_URL";
        groups.push_back(OperationGroup{name, std::move(folder), names.stem(name), std::move(env), {}});
      }
      groups[found->second].operations.push_back({api, names.tool(api)});
    }
  }
  return groups;
}

}  // namespace md::generate_spec
