#include "lib/workspace/project_creation.h"

#include "shell/settings.h"

namespace md {
namespace {

std::string settled_description(const ProjectCreationRequest& r) {
  return r.description.value_or(r.project_name + " MCP server");
}
std::string settled_author(const ProjectCreationRequest& r) { return r.author.value_or("Marrowdesk"); }

std::optional<std::string> unsafe_reason(const std::string& value) {
  if (!value.empty() && value.front() == '-') return "it begins with \"-\"";
  if (value.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return "it holds NUL, CR or LF";
  return std::nullopt;
}

Failure refused(const std::string& what, const std::string& reason) {
  return fail("Failed to start npx: the " + what + " cannot be passed safely (" + reason + ")");
}

}  // namespace

std::vector<std::string> creation_arguments(const ProjectCreationRequest& r) {
  std::vector<std::string> args = {shell::settings().framework_cli_package, "init", r.project_name};
  if (r.template_name == "starter") {
    args.insert(args.end(), {"--template", "typescript-starter"});
  } else if (r.template_name == "full-featured") {
    args.insert(args.end(), {"--template", "typescript-auth"});
  }
  args.insert(args.end(), {"--description", settled_description(r), "--author", settled_author(r)});
  return args;
}

Result<void> check_creation_values(const ProjectCreationRequest& r) {
  const std::pair<const char*, std::string> values[] = {
      {"project name", r.project_name}, {"description", settled_description(r)}, {"author", settled_author(r)}};
  for (const auto& [what, value] : values) {
    if (auto reason = unsafe_reason(value)) return refused(what, *reason);
  }
  // The project folder is the parent folder joined with the name: it must be one new folder.
  if (r.project_name.empty() || r.project_name == "." || r.project_name == "..") {
    return refused("project name", "it is not a folder name");
  }
  if (r.project_name.find_first_of("/\\") != std::string::npos) {
    return refused("project name", "it holds \"/\" or \"\\\"");
  }
#ifdef _WIN32
  if (r.project_name.find(':') != std::string::npos) return refused("project name", "it holds \":\"");
#endif
  return {};
}

}  // namespace md
