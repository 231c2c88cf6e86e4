#pragma once
// The development tools of the machine: Node.js, npm, npx, Python, uv and the editors.
#include <optional>
#include <string>

#include "util/json.h"

namespace md {

struct ToolStatus {
  std::string name;
  bool installed = false;
  std::optional<std::string> version;
  std::optional<std::string> path;
  bool critical = false;
};

ordered_json to_json(const ToolStatus& tool);

// The whole report, keys nodejs, npm, npx, python3, uv, vscode, cursor, antigravity,
// overall_status, critical_tools_ok.
ordered_json check_system_environment();

}  // namespace md
