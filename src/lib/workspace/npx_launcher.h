#pragma once
// Starting npx for an operation: the private copy's npx (its folder first in PATH) when the
// private Node.js is the one in use, else npx through PATH. Project creation and code generation
// share it.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/workspace/child_run.h"
#include "lib/workspace/cli_output.h"
#include "platform/process.h"
#include "shell/app_handle.h"
#include "util/result.h"

namespace md {

class NpxLauncher {
 public:
  explicit NpxLauncher(bool private_node_in_use) : private_node_in_use_(private_node_in_use) {}
  // Decided by the Node.js status.
  static NpxLauncher for_node_in_use();

  bool private_node_in_use() const { return private_node_in_use_; }

  // A child of npx with the arguments, each passed as one, in `folder`; no console window, the
  // standard streams piped. The private tools are looked up anew for every child.
  platform::ProcessSpec spec(std::vector<std::string> args, const std::filesystem::path& folder) const;

  // Runs npx: one line feed on its standard input, which is then closed; its output becomes
  // "cli-output" events; answers its exit status. Failures: "Failed to start npx: {}",
  // "Failed to wait for process: {}".
  Result<platform::ExitStatus> run_streaming(const shell::AppHandle& app, std::vector<std::string> args,
                                             const std::filesystem::path& folder,
                                             const StderrClassifier& classify) const;

  // Runs npx with its standard input closed at once, both output streams collected whole, and
  // waits for it.
  ChildRun run_captured(std::vector<std::string> args, const std::filesystem::path& folder) const;

 private:
  bool private_node_in_use_;
};

}  // namespace md
