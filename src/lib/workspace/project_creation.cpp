/*
 * Creates a project by running the framework's command-line tool through npx and answers a JSON
 * record of the outcome. create_zandor_project checks the request's values, then that the target
 * folder is free, and only then starts the tool, so a request refused by either check leaves the
 * disk untouched. run_project_init makes neither check itself, so another caller has to make both
 * first. The checks and the argument list take description and author from the same two helpers,
 * so what was checked is what is passed.
 */
#include "lib/workspace/project_creation.h"

#include <filesystem>

#include "lib/workspace/cli_output.h"
#include "lib/workspace/node_status.h"
#include "platform/folders.h"
#include "platform/program_lookup.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md {
namespace {

std::string settled_description(const ProjectCreationRequest& r) {
  return r.description.value_or(r.project_name + " MCP server");
}
std::string settled_author(const ProjectCreationRequest& r) { return r.author.value_or("Marrowdesk"); }

// Answers the reason for a refusal, or nothing when the value may be passed. An empty value passes
// here, so the project name needs its own test for that.
std::optional<std::string> unsafe_reason(const std::string& value) {
  if (!value.empty() && value.front() == '-') return "it begins with \"-\"";
  // The length 3 is needed because the set starts with NUL: built from the pointer alone, the
  // string would end there and the search would find nothing.
  if (value.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return "it holds NUL, CR or LF";
  return std::nullopt;
}

Failure refused(const std::string& what, const std::string& reason) {
  return fail("Failed to start npx: the " + what + " cannot be passed safely (" + reason + ")");
}

}  // namespace

std::vector<std::string> creation_arguments(const ProjectCreationRequest& r) {
  std::vector<std::string> args = {shell::settings().framework_cli_package, "init", r.project_name};
  // A template name other than these two adds no switch, and the list goes straight on to the
  // description.
  if (r.template_name == "starter") {
    args.insert(args.end(), {"--template", "typescript-starter"});
  } else if (r.template_name == "full-featured") {
    args.insert(args.end(), {"--template", "typescript-auth"});
  }
  args.insert(args.end(), {"--description", settled_description(r), "--author", settled_author(r)});
  return args;
}

Result<void> check_creation_values(const ProjectCreationRequest& r) {
  // The settled values are checked, not the optional ones, since a default can carry the caller's
  // text: the name "demo" gives the description "demo MCP server".
  const std::pair<const char*, std::string> values[] = {
      {"project name", r.project_name}, {"description", settled_description(r)}, {"author", settled_author(r)}};
  for (const auto& [what, value] : values) {
    if (auto reason = unsafe_reason(value)) return refused(what, *reason);
  }
  // The project folder is the parent folder joined with the name: it must be one new folder.
  if (r.project_name.empty() || r.project_name == "." || r.project_name == "..") {
    return refused("project name", "it is not a folder name");
  }
  // Both separators are refused on every platform, so a name such as "a/b" or "..\b" cannot lead
  // to a folder other than a direct child of the parent.
  if (r.project_name.find_first_of("/\\") != std::string::npos) {
    return refused("project name", "it holds \"/\" or \"\\\"");
  }
#ifdef _WIN32
  // On Windows a colon can mark a drive or an alternate data stream, so "C:demo" would not name a
  // folder below the parent.
  if (r.project_name.find(':') != std::string::npos) return refused("project name", "it holds \":\"");
#endif
  return {};
}

Result<void> check_project_folder_free(const ProjectCreationRequest& r) {
  namespace fs = std::filesystem;
  fs::path project = platform::path_from_text(r.directory) / platform::path_from_text(r.project_name);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as an
  // entry in the way; status would call it not found.
  fs::file_type type = fs::symlink_status(project, ec).type();
  // Unknown (the parent cannot be read): the tool's own run reports it.
  if (type == fs::file_type::not_found || type == fs::file_type::none) return {};
  bool folder = fs::is_directory(project, ec);
  // is_directory follows links, so a link to an empty folder passes. A folder that cannot be
  // listed sets ec and is refused like one with content.
  if (folder && fs::is_empty(project, ec) && !ec) return {};
  return fail(std::string(folder ? "A folder" : "A file") + " named \"" + quoted_excerpt(r.project_name) +
              "\" already exists in " + quoted_excerpt(r.directory) + ": choose another name or folder");
}

Result<std::filesystem::path> run_project_init(const shell::AppHandle& app, const ProjectCreationRequest& r,
                                               const NpxLauncher& launcher) {
  std::filesystem::path directory = platform::path_from_text(r.directory);
  if (!platform::path_exists(r.directory)) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return fail("Failed to create directory: " + ec.message());
  }
  std::vector<std::string> args = creation_arguments(r);
  emit_cli_output(app, "Running: " + quoted_excerpt_joined("npx", args, " "), "info");

  // Three bad ends are told apart from here on: the launcher's own failure, passed on unchanged; a
  // tool that ran and exited with an error; and a tool that reported success but left no project
  // folder.
  auto exit = launcher.run_streaming(app, args, directory, classify_creation_stderr);
  if (!exit) return exit.failure();
  if (!exit->success()) return fail("Project creation failed");
  std::filesystem::path project = directory / platform::path_from_text(r.project_name);
  if (!platform::path_exists(platform::path_text(project))) return fail("Project directory was not created");
  return project;
}

Result<ordered_json> create_zandor_project(const shell::AppHandle& app, const ProjectCreationRequest& r) {
  if (auto checked = check_creation_values(r); !checked) return checked.failure();
  if (auto free = check_project_folder_free(r); !free) return free.failure();
  emit_cli_output(app, "Creating Zandor project '" + quoted_excerpt(r.project_name) + "' with template '" +
                           quoted_excerpt(r.template_name) + "'...",
                  "info");
  auto project = run_project_init(app, r, NpxLauncher::for_node_in_use());
  if (!project) return project.failure();
  std::string project_text = platform::path_text(*project);
  emit_cli_output(app, "Project created successfully!", "info");
  emit_cli_output(app, "Location: " + quoted_excerpt(project_text), "info");

  ordered_json out;
  out["success"] = true;
  out["project_path"] = project_text;
  out["project_name"] = r.project_name;
  // Asked for after the project exists; an unknown version does not turn the creation into a
  // failure.
  out["node_version"] = node_status().version.value_or("unknown");
  // Failures leave through the Result, so a record that is answered always has success true and
  // error null.
  out["error"] = nullptr;
  return out;
}

}  // namespace md
