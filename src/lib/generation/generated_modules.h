#pragma once
// The module of each group of selected operations: made by the framework's CLI, then filled.
#include <filesystem>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/module_registration.h"
#include "lib/workspace/npx_launcher.h"
#include "shell/app_handle.h"
#include "util/result.h"

namespace md {

// For each group in the order met: the CLI's module of the group's folder (a failure of it is
// a "warn" line), then the four files. Answers the module list for the registration. Failures:
// "Failed to run CLI generate: {}", the file writers'.
Result<std::vector<generate_spec::ModuleEntry>> generate_modules(const shell::AppHandle& app,
                                                                 const NpxLauncher& launcher,
                                                                 const std::filesystem::path& project,
                                                                 const generate_spec::GenerationConfig& config);

}  // namespace md
