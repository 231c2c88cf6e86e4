#pragma once
// The type check of a generated project with the project's own TypeScript checker.
#include <filesystem>

#include "lib/workspace/npx_launcher.h"
#include "shell/app_handle.h"

namespace md {

// Runs "tsc --noEmit" through npx (npx --no -- tsc --noEmit) without letting npx install anything, and reports the
// outcome on "cli-output": passed, type errors, or no checker to run. Never fails.
void check_types(const shell::AppHandle& app, const NpxLauncher& launcher, const std::filesystem::path& project);

}  // namespace md
