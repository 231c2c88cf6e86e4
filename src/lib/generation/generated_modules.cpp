/*
 * Walks the groups of selected operations and, for each, lets the framework's CLI create a module
 * folder and then writes the module's files into it. The folder and stem of a finished group are
 * collected for the later registration. The first group that cannot be launched or written ends
 * the walk, and modules made before it stay on disk.
 */
#include "lib/generation/generated_modules.h"

#include "generate_spec/module_files.h"
#include "generate_spec/operation_groups.h"
#include "lib/workspace/cli_output.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md {

using generate_spec::GenerationConfig;
using generate_spec::ModuleEntry;
using generate_spec::OperationGroup;

Result<std::vector<ModuleEntry>> generate_modules(const shell::AppHandle& app, const NpxLauncher& launcher,
                                                  const std::filesystem::path& project,
                                                  const GenerationConfig& config) {
  std::vector<ModuleEntry> modules;
  const std::vector<OperationGroup> groups = generate_spec::selected_operation_groups(config);
  // Built once from the complete group list and shared by every module, so it has to exist before
  // the loop writes anything.
  const generate_spec::ProjectEnvironment environment(config, groups);
  for (const OperationGroup& group : groups) {
    emit_cli_output(app, "Generating module for '" + quoted_excerpt(group.name) + "'...", "info");
    ChildRun cli = launcher.run_captured(
        {shell::settings().framework_cli_package, "generate", "module", group.folder, "--force"}, project);
    // A CLI that could not be launched is fatal, while one that ran and reported failure gives
    // just a warning, because the write below decides whether the module can be completed.
    if (!cli.started) return fail("Failed to run CLI generate: " + cli.exit.error());
    if (!cli.succeeded()) {
      emit_cli_output(app, "Warning: CLI generation failed for '" + quoted_excerpt(group.name) + "': " + utf8_lossy(cli.err), "warn");
    }
    // The folder is the CLI's: without it the first write fails with the system's text.
    auto written = generate_spec::write_module_files(project / "src" / "modules" / group.folder, group, config,
                                                     environment);
    if (!written) return written.failure();
    // Added after the files are written, so the list never names a module whose files failed. With
    // no groups the list is returned empty.
    modules.push_back({group.folder, group.stem});
    emit_cli_output(app, "✓ Generated module '" + quoted_excerpt(group.name) + "' with " + std::to_string(group.operations.size()) +
                             " tools",
                    "info");
  }
  return modules;
}

}  // namespace md
