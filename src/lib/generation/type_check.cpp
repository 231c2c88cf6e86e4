#include "lib/generation/type_check.h"

#include "lib/workspace/cli_output.h"
#include "util/text.h"

namespace md {

void check_types(const shell::AppHandle& app, const NpxLauncher& launcher, const std::filesystem::path& project) {
  // "--no": without a checker in the project npx refuses instead of fetching whatever package is
  // called "tsc" from the registry and running it. "--" ends npx's own options: without it npm
  // takes "--noEmit" for one of its settings, and tsc builds the project into its output folder.
  ChildRun tsc = launcher.run_captured({"--no", "--", "tsc", "--noEmit"}, project);
  if (!tsc.started) return;
  if (tsc.succeeded()) {
    emit_cli_output(app, "✓ Type verification passed", "info");
  } else if (!tsc.out.empty()) {
    // The checker writes its findings to standard output.
    emit_cli_output(app, "Warning: Type errors found: " + utf8_lossy(tsc.out), "warn");
  } else {
    emit_cli_output(app, "Warning: TypeScript checker not available, type check skipped: " + utf8_lossy(tsc.err),
                    "warn");
  }
}

}  // namespace md
