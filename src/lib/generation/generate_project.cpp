/*
 * Turns an API specification into a project on disk by running a fixed series of steps, each
 * building on the folder the one before left behind. Requests are checked first, then the base
 * project is created, optional authentication and the API modules are added, the modules are
 * registered, and types and the environment example follow. A failure in checking, project
 * creation, modules, registration or the environment file ends the run with that step's error; the
 * guard, the type generation and the type check cannot stop it.
 */
#include "lib/generation/generate_project.h"

#include <filesystem>

#include "util/text.h"
#include "generate_spec/api_key_usage.h"
#include "generate_spec/env_example.h"
#include "generate_spec/module_registration.h"
#include "generate_spec/text_file.h"
#include "lib/generation/generated_modules.h"
#include "lib/generation/type_check.h"
#include "lib/workspace/cli_output.h"
#include "lib/workspace/npx_launcher.h"
#include "lib/workspace/project_creation.h"
#include "platform/folders.h"
#include "shell/settings.h"

namespace md {
namespace {

namespace fs = std::filesystem;
using generate_spec::GenerationConfig;

// The base project is the CLI's starter template.
ProjectCreationRequest base_project_request(const GenerationConfig& config) {
  return ProjectCreationRequest{config.project_name, "starter", config.project_path, config.author,
                                config.description};
}

void info(const shell::AppHandle& app, const std::string& line) { emit_cli_output(app, line, "info"); }

// The CLI's own steps whose outcome nothing depends on.
void run_cli(const NpxLauncher& launcher, std::vector<std::string> args, const fs::path& project) {
  // The package name goes in front because npx takes its first argument as what to run: generate
  // types becomes the package followed by generate and types.
  args.insert(args.begin(), shell::settings().framework_cli_package);
  (void)launcher.run_captured(std::move(args), project);
}

ordered_json generation_result(const fs::path& project, const GenerationConfig& config) {
  ordered_json out;
  out["success"] = true;
  out["project_path"] = platform::path_text(project);
  out["project_name"] = config.project_name;
  // The error key is present but null on success, since failures leave through the Result and
  // never reach this object.
  out["error"] = nullptr;
  return out;
}

}  // namespace

Result<ordered_json> generate_project_from_spec(const shell::AppHandle& app, const GenerationConfig& config) {
  const ProjectCreationRequest request = base_project_request(config);
  // Both checks return before the first progress line and before the CLI is started.
  if (auto checked = check_creation_values(request); !checked) return checked.failure();
  if (auto free = check_project_folder_free(request); !free) return free.failure();
  info(app, "Generating project '" + quoted_excerpt(config.project_name) + "' from " + quoted_excerpt(config.spec.source) +
                " spec...");
  info(app, "Selected " + std::to_string(config.selected_apis.size()) + " APIs");

  // Asked once: every npx run of this generation uses the same Node.js.
  const NpxLauncher launcher = NpxLauncher::for_node_in_use();
  auto project = run_project_init(app, request, launcher);
  if (!project) return project.failure();
  info(app, "Base project created, generating API modules...");

  // The value none is the only one that skips the guard; any other authentication setting gets the
  // same guard command.
  if (config.features.auth != "none") {
    info(app, "Generating authentication guard...");
    run_cli(launcher, {"generate", "guard", "auth", "--force"}, *project);
    info(app, "✓ Generated authentication guard");
  }

  auto modules = generate_modules(app, launcher, *project, config);
  if (!modules) return modules.failure();
  // Registration needs the list that module generation returns, so it cannot move ahead of it.
  if (auto registered = generate_spec::register_module(*project, *modules); !registered) {
    return registered.failure();
  }
  std::error_code ignored;
  // The error code overload keeps a missing or locked folder from throwing, so a leftover sample
  // module does not fail the generation.
  fs::remove_all(*project / "src" / "modules" / "calculator", ignored);
  info(app, "✓ Registered all modules in app.module.ts");

  info(app, "Generating TypeScript types for tools...");
  // Types are generated once the modules are in place and before the type check, which then sees
  // both.
  run_cli(launcher, {"generate", "types"}, *project);
  info(app, "✓ Generated TypeScript types");
  info(app, "Verifying type safety (tsc)...");
  // This returns nothing and reports on its own, so type errors in the new project still lead to a
  // success result.
  check_types(app, launcher, *project);

  auto env = generate_spec::write_text_file(*project / ".env.example", generate_spec::render_env_example(config));
  if (!env) return fail("Failed to write .env.example: " + env.error());
  info(app, "Generated .env.example with configuration");
  for (const auto& summary : generate_spec::api_key_summary(config)) emit_cli_output(app, summary.line, summary.stream_type);
  info(app, "Project generated successfully!");
  info(app, "Location: " + quoted_excerpt(platform::path_text(*project)));
  return generation_result(*project, config);
}

}  // namespace md
