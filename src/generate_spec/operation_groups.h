#pragma once
// The selected operations grouped by group name: one generated module per group.
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

struct OperationGroup {
  std::string name;
  // In the order met: collections in order, operations in order within each; an operation
  // that stands in several collections is listed once per appearance.
  std::vector<ParsedApi> operations;
};

// Operations whose id is in `selectedApis`, grouped by group name, the groups in name order.
std::vector<OperationGroup> selected_operation_groups(const GenerationConfig& config);

}  // namespace md::generate_spec
