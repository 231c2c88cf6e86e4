#pragma once
// The text of <module folder>.tools.ts: one injectable class with one MCP tool per operation,
// each calling the API through the file's shared request function.
#include <string>

#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"

namespace md::generate_spec {

// The tools of the group's operations, under the names the group gives them.
std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config);

}  // namespace md::generate_spec
