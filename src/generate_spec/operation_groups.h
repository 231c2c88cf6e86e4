#pragma once
// The selected operations grouped by module folder: one generated module per group.
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/project_names.h"

namespace md::generate_spec {

struct GroupedOperation {
  ParsedApi api;
  ToolNames names;  // unique in the project
};

struct OperationGroup {
  std::string name;    // the group name of the first operation met
  std::string folder;  // its module folder name, shared by every operation of the group
  std::string stem;    // its class-name stem, unique in the project
  std::string base_env;  // its base-URL variable, unique in the project
  // In the order met: collections in order, operations in order within each.
  std::vector<GroupedOperation> operations;
};

// Operations whose id is in `selectedApis`, each once (where it is first met, however many
// collections list it), grouped by module folder name, so that group names differing only in
// case ("Pets", "pets") make one module. The groups come in the order they are first met, and
// stems, base-URL variables and tool names are handed out in that order.
std::vector<OperationGroup> selected_operation_groups(const GenerationConfig& config);

}  // namespace md::generate_spec
