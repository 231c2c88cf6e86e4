#pragma once
// The text of <module folder>.tools.ts: one injectable class with one MCP tool per operation,
// each calling the API through the file's shared request function.
#include <string>

#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"

namespace md::generate_spec {

// The tools of the group's operations, under the names the group gives them; the environment is
// the project's, made for all its groups.
std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config,
                              const ProjectEnvironment& environment);

// The same for a project of this group alone.
std::string render_tools_file(const OperationGroup& group, const GenerationConfig& config);

}  // namespace md::generate_spec
