#pragma once
// The "cli-output" event: one line of a child's output or one status line of an operation.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "shell/app_handle.h"
#include "util/json.h"

namespace md {

struct CliOutputPayload {
  std::string line;
  std::string stream_type;  // "info", "stdout", "stderr", "error" or "warn"
  std::uint64_t timestamp = 0;  // milliseconds since 1970, UTC
};

ordered_json to_json(const CliOutputPayload& payload);

// Emits one line to every window and listener; a failed emission is dropped.
void emit_cli_output(const shell::AppHandle& app, const std::string& line, const std::string& stream_type);

// Turns one line of a child's standard error into its stream type.
using StderrClassifier = std::function<std::string(std::string_view line)>;
// Project creation and generation: "error" for a line with "error" or "Error", else "stderr".
std::string classify_creation_stderr(std::string_view line);
// Streaming installation: "warn" for a line with "warn", else as project creation.
std::string classify_install_stderr(std::string_view line);

// Emits every line of the child's standard output as "stdout", then every line of its standard
// error with the classifier's type. Standard error is drained meanwhile on a second thread, so a
// child that writes much to it never stalls. Lines that are not valid UTF-8 are skipped. Returns
// when both streams have ended; the caller then waits for the child.
void stream_child_output(const shell::AppHandle& app, platform::Child& child, const StderrClassifier& classify);

}  // namespace md
