#pragma once
// Checking that a folder has the shape of a framework project, step by step on "cli-output".
#include <string>

#include "shell/app_handle.h"
#include "util/result.h"

namespace md {

// Failures: "package.json not found", "src/index.ts not found", "Not a valid Zandor project".
Result<void> verify_zandor_project(const shell::AppHandle& app, const std::string& project_path);

}  // namespace md
