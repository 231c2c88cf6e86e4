/*
 * Turns npx arguments into a child process and runs it in one of two ways, streaming its output as
 * events or collecting it. Both build on spec(), which picks the npx program and PATH from the
 * flag fixed at construction. A launcher made before a Node.js is installed or removed therefore
 * keeps its old choice.
 */
#include "lib/workspace/npx_launcher.h"

#include "lib/workspace/node_status.h"
#include "lib/workspace/node_tools.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/program_lookup.h"

namespace md {

NpxLauncher NpxLauncher::for_node_in_use() { return NpxLauncher(node_status().bundled); }

platform::ProcessSpec NpxLauncher::spec(std::vector<std::string> args, const std::filesystem::path& folder) const {
  platform::ProcessSpec spec;
  spec.program = node_program_names().npx;
  spec.args = std::move(args);
  spec.cwd = folder;
  spec.stdin_mode = platform::StdioMode::pipe;
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  if (private_node_in_use_) {
    // If the private tools cannot be found, the bare npx name stays and is looked up through PATH.
    if (auto tools = platform::find_private_node_tools()) spec.program = tools->npx;
    put_private_node_first(spec);
  }
  return spec;
}

Result<platform::ExitStatus> NpxLauncher::run_streaming(const shell::AppHandle& app, std::vector<std::string> args,
                                                        const std::filesystem::path& folder,
                                                        const StderrClassifier& classify) const {
  auto child = platform::spawn(spec(std::move(args), folder));
  if (!child) return fail("Failed to start npx: " + child.error());
  if (auto input = child->take_stdin()) {
    (void)input->write_all("\n");  // a first prompt reads an empty answer, later ones the end
    input->close();
  }
  if (!child->stdout_pipe()) return fail("Failed to capture stdout");
  if (!child->stderr_pipe()) return fail("Failed to capture stderr");
  // The output is read before waiting: a child that fills a pipe nobody reads would block and not
  // exit.
  stream_child_output(app, *child, classify);
  auto status = child->wait();
  if (!status) return fail("Failed to wait for process: " + status.error());
  return *status;
}

ChildRun NpxLauncher::run_captured(std::vector<std::string> args, const std::filesystem::path& folder) const {
  platform::ProcessSpec captured = spec(std::move(args), folder);
  // Replaces the pipe from spec(), as no answer is written here and a prompt should meet the end
  // of input.
  captured.stdin_mode = platform::StdioMode::null;
  return run_to_end(std::move(captured));
}

}  // namespace md
