/*
 * Looks for package.json, then src/index.ts, then applies the project test shared with folder
 * browsing, stopping at the first that fails. Lines sent between the steps show how far a failed
 * check came.
 */
#include "lib/workspace/project_verification.h"

#include <filesystem>

#include "lib/shell_commands/folder_browsing.h"
#include "lib/workspace/cli_output.h"
#include "platform/folders.h"
#include "platform/program_lookup.h"

namespace md {
namespace fs = std::filesystem;
namespace {

// A readable file-system entry of any kind counts as present.
bool present(const fs::path& path) { return platform::path_exists(platform::path_text(path)); }

}  // namespace

Result<void> verify_zandor_project(const shell::AppHandle& app, const std::string& project_path) {
  emit_cli_output(app, "Verifying project...", "info");
  fs::path project = platform::path_from_text(project_path);
  if (!present(project / "package.json")) return fail("package.json not found");
  if (!present(project / "src" / "index.ts")) return fail("src/index.ts not found");
  emit_cli_output(app, "Project structure validated", "info");
  // This test answers only yes or no, so the two before it exist to name the missing file in the
  // failure.
  if (!is_zandor_project_folder(project)) return fail("Not a valid Zandor project");
  emit_cli_output(app, "Project verified successfully!", "info");
  return {};
}

}  // namespace md
