#pragma once
// Whether a framework project can be run: Node.js, npm, dependencies, tsx and OAuth settings.
#include <string>
#include <vector>

#include "util/json.h"

namespace md {

struct ProjectPrerequisites {
  bool all_met = false;
  bool node_installed = false;
  bool npm_installed = false;
  bool dependencies_installed = false;
  bool tsx_available = false;
  bool has_oauth = false;
  bool oauth_env_configured = false;
  std::vector<std::string> missing_env_vars;
  std::vector<std::string> issues;
};

ordered_json to_json(const ProjectPrerequisites& report);

// Only a system Node.js counts. Changes nothing on disk and never fails.
ProjectPrerequisites check_project_prerequisites(const std::string& project_path);

// Whether the project's sources or package.json use the framework's OAuth module.
bool project_uses_oauth(const std::string& project_path);

}  // namespace md
