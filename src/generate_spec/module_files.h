#pragma once
// Writes the four files of one generated module into its folder.
#include <filesystem>

#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"
#include "util/result.h"

namespace md::generate_spec {

// <folder>.tools.ts, .module.ts, .resources.ts and .prompts.ts in `module_dir`, in that order,
// each replacing an existing file. The folder must exist. Failures: "Failed to write tools file:
// {}" (and module, resources, prompts) with the system's error text. The environment is the
// project's.
Result<void> write_module_files(const std::filesystem::path& module_dir, const OperationGroup& group,
                                const GenerationConfig& config, const ProjectEnvironment& environment);

}  // namespace md::generate_spec
