#include "lib/workspace/dependency_install.h"

#include "lib/workspace/cli_output.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace md {
namespace {

std::string system_npm_program() {
#ifdef _WIN32
  return "npm.cmd";
#else
  return "npm";
#endif
}

}  // namespace

Result<void> install_project_dependencies_streaming(const shell::AppHandle& app, const std::string& project_path) {
  emit_cli_output(app, "Installing dependencies...", "info");
  platform::ProcessSpec spec;
  spec.program = system_npm_program();
  spec.args = {"install"};
  spec.cwd = platform::path_from_text(project_path);
  spec.stdin_mode = platform::StdioMode::null;  // npm never waits for an answer
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  auto child = platform::spawn(spec);
  if (!child) return fail("Failed to start npm install: " + child.error());

  stream_child_output(app, *child, classify_install_stderr);
  auto status = child->wait();
  if (!status) return fail("Failed to wait for npm: " + status.error());
  if (!status->success()) return fail("npm install failed");
  emit_cli_output(app, "Dependencies installed successfully!", "info");
  return {};
}

}  // namespace md
