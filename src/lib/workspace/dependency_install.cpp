/*
 * Runs "npm install" in a project folder in two ways, both with no standard input. One checks the
 * folder, picks the npm that belongs to the Node.js in use, collects the output and reports by
 * progress steps. The other starts the default npm name directly, passes its lines on as events
 * and waits for the exit once both streams have ended.
 */
#include "lib/workspace/dependency_install.h"

#include <filesystem>

#include "lib/workspace/child_run.h"
#include "lib/workspace/cli_output.h"
#include "lib/workspace/node_status.h"
#include "lib/workspace/node_tools.h"
#include "lib/workspace/progress.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/process.h"
#include "platform/program_lookup.h"
#include "util/text.h"

namespace md {
namespace {

// The npm of the Node.js in use, with the private copy's folder first in PATH for that copy.
Result<platform::ProcessSpec> npm_for(const NodeStatus& node) {
  platform::ProcessSpec spec;
  if (node.bundled) {
    auto tools = platform::find_private_node_tools();
    // A missing private copy is a failure; there is no fall back to a system npm.
    if (!tools) return fail("Cached Node.js not found");
    spec.program = tools->npm;
    put_private_node_first(spec);
  } else {
    // The npm that the system probe found beside its node: the install folders, then PATH.
    spec.program = platform::find_program("npm", platform::node_install_locations()).value_or(node_program_names().npm);
  }
  return spec;
}

}  // namespace

// Only an unsuccessful exit of npm sends its failure as a closing 100 step. Failures before that
// are just returned, so the caller must handle the result and not wait for a last event.
Result<std::string> install_project_dependencies(const shell::AppHandle& app, const std::string& path) {
  if (!platform::path_exists(path)) return fail("Project path does not exist");
  std::filesystem::path project = platform::path_from_text(path);
  if (!platform::path_exists(platform::path_text(project / "package.json"))) {
    return fail("No package.json found in project");
  }
  emit_install_progress(app, 0, "Starting npm install...");
  NodeStatus node = node_status();
  if (!node.installed) return fail("Node.js is not installed. Please install Node.js first.");
  auto spec = npm_for(node);
  if (!spec) return spec.failure();
  spec->args = {"install"};
  spec->cwd = project;
  spec->stdin_mode = platform::StdioMode::null;

  emit_install_progress(app, 10, "Running npm install...");
  // No time limit is passed, so this blocks until npm ends.
  ChildRun run = run_to_end(std::move(*spec));
  if (!run.exit) return fail("Failed to run npm install: " + run.exit.error());
  if (!run.exit->success()) {
    // npm's error output is raw bytes and may not be valid UTF-8, so it is converted before it
    // goes into an event.
    std::string failure = "npm install failed: " + utf8_lossy(run.err);
    emit_install_progress(app, 100, failure);
    return fail(failure);
  }
  emit_install_progress(app, 100, "Dependencies installed successfully!");
  return std::string("Dependencies installed successfully");
}

// Does not look for the folder or package.json first; such problems surface as a failed start or a
// failed npm run.
Result<void> install_project_dependencies_streaming(const shell::AppHandle& app, const std::string& project_path) {
  emit_cli_output(app, "Installing dependencies...", "info");
  platform::ProcessSpec spec;
  spec.program = node_program_names().npm;
  spec.args = {"install"};
  spec.cwd = platform::path_from_text(project_path);
  spec.stdin_mode = platform::StdioMode::null;  // npm never waits for an answer
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  auto child = platform::spawn(spec);
  if (!child) return fail("Failed to start npm install: " + child.error());

  // The pipes must be drained before the wait, since a child blocked on a full pipe would not
  // exit.
  stream_child_output(app, *child, classify_install_stderr);
  auto status = child->wait();
  if (!status) return fail("Failed to wait for npm: " + status.error());
  // npm's own error lines have already gone out as events, so the message does not repeat them.
  if (!status->success()) return fail("npm install failed");
  emit_cli_output(app, "Dependencies installed successfully!", "info");
  return {};
}

}  // namespace md
