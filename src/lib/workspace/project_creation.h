#pragma once
// Creating a framework project with the framework's command-line tool through npx.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/workspace/npx_launcher.h"
#include "shell/app_handle.h"
#include "util/json.h"
#include "util/result.h"

namespace md {

struct ProjectCreationRequest {
  std::string project_name;
  std::string template_name;
  std::string directory;  // the parent folder of the new project
  std::optional<std::string> author;
  std::optional<std::string> description;
};

// The tool's arguments: package, "init", the name, the template switch, description, author.
std::vector<std::string> creation_arguments(const ProjectCreationRequest& request);

// The tool's init in the parent folder (made first when missing, parents included): the line
// "Running: npx {}", then the tool's output on "cli-output"; answers the new project folder.
// Failures: "Failed to create directory: {}", the launcher's, "Project creation failed" (exit code
// not 0), "Project directory was not created".
Result<std::filesystem::path> run_project_init(const shell::AppHandle& app, const ProjectCreationRequest& request,
                                               const NpxLauncher& launcher);

// Runs the tool's init in the parent folder with its output on "cli-output"; answers
// {success, project_path, project_name, node_version, error}.
Result<ordered_json> create_zandor_project(const shell::AppHandle& app, const ProjectCreationRequest& request);

// Refuses values that would reach the tool as an option or break its command line (a leading
// "-", NUL, CR or LF), and project names that are not one folder name.
Result<void> check_creation_values(const ProjectCreationRequest& request);

// Refuses a project folder (the parent joined with the name) that exists and is not an empty
// folder: the tool's init and the generator write into whatever is there.
Result<void> check_project_folder_free(const ProjectCreationRequest& request);

}  // namespace md
