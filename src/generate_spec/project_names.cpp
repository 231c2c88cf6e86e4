#include "generate_spec/project_names.h"

#include "generate_spec/identifier_forms.h"

namespace md::generate_spec {

std::string claim_unique(std::set<std::string>& taken, const std::string& name, std::string_view separator) {
  std::string candidate = name;
  for (int n = 2; taken.count(candidate); ++n) candidate = name + std::string(separator) + std::to_string(n);
  taken.insert(candidate);
  return candidate;
}

std::string ProjectNames::stem(std::string_view group) { return claim_unique(stems_, to_pascal_case(group), ""); }

ToolNames ProjectNames::tool(const ParsedApi& api) {
  std::string tool = claim_unique(tools_, tool_name(api), "_");
  std::string method = claim_unique(methods_, method_name(tool), "");
  return {std::move(tool), std::move(method)};
}

}  // namespace md::generate_spec
