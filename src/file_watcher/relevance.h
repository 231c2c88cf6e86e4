#pragma once
// Which changed paths matter to a TypeScript or JavaScript server project.
#include <string>

namespace md::file_watcher {

// Whether a change to `changed_path` is reported for the project at `project_path` (both as
// text). Folder and file-name tests apply to the part of the path below the project, so a project
// that itself lies below a folder named "out" or "node_modules" still reports its changes.
bool is_relevant_change(const std::string& changed_path, const std::string& project_path);

}  // namespace md::file_watcher
