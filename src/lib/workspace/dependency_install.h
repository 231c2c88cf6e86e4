#pragma once
// Installing a project's npm dependencies.
#include <string>

#include "shell/app_handle.h"
#include "util/result.h"

namespace md {

// npm install in the folder with three "npm-install-progress" steps; the private Node.js's npm
// when that is the Node.js in use. Answers "Dependencies installed successfully".
Result<std::string> install_project_dependencies(const shell::AppHandle& app, const std::string& path);

// npm install in the folder with every line of npm's output on "cli-output".
Result<void> install_project_dependencies_streaming(const shell::AppHandle& app, const std::string& project_path);

}  // namespace md
