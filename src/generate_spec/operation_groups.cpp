#include "generate_spec/operation_groups.h"

#include <map>
#include <set>

#include "generate_spec/identifier_forms.h"

namespace md::generate_spec {

std::vector<OperationGroup> selected_operation_groups(const GenerationConfig& config) {
  const std::set<std::string> selected(config.selected_apis.begin(), config.selected_apis.end());
  std::map<std::string, std::vector<ParsedApi>> groups;
  for (const ParsedCollection& collection : config.spec.collections) {
    for (const ParsedApi& api : collection.apis) {
      if (selected.count(api.id)) groups[group_name(api)].push_back(api);
    }
  }
  std::vector<OperationGroup> out;
  out.reserve(groups.size());
  for (auto& [name, operations] : groups) out.push_back(OperationGroup{name, std::move(operations)});
  return out;
}

}  // namespace md::generate_spec
