/*
 * Sends lines of text as "cli-output" events. For a child process, standard output is emitted line
 * by line as it is read, while a second thread stores the error lines, which follow once both
 * streams have ended.
 */
#include "lib/workspace/cli_output.h"

#include <thread>
#include <vector>

#include "lib/workspace/output_lines.h"
#include "platform/clock.h"
#include "util/text.h"

namespace md {

ordered_json to_json(const CliOutputPayload& payload) {
  ordered_json out;
  out["line"] = payload.line;
  out["stream_type"] = payload.stream_type;
  out["timestamp"] = payload.timestamp;
  return out;
}

void emit_cli_output(const shell::AppHandle& app, const std::string& line, const std::string& stream_type) {
  if (!app) return;
  CliOutputPayload payload{line, stream_type, platform::unix_time_ms()};
  try {
    (void)shell::emit_event(app, "cli-output", to_json(payload));
  } catch (...) {
    // Events are fire-and-forget: the operation goes on.
  }
}

std::string classify_creation_stderr(std::string_view line) {
  // Case matters: "ERROR" stays "stderr".
  if (contains(line, "error") || contains(line, "Error")) return "error";
  return "stderr";
}

std::string classify_install_stderr(std::string_view line) {
  // Tested first, so a line holding both "warn" and "error" counts as a warning.
  if (contains(line, "warn")) return "warn";
  return classify_creation_stderr(line);
}

void stream_child_output(const shell::AppHandle& app, platform::Child& child, const StderrClassifier& classify) {
  std::unique_ptr<platform::PipeReader> out = child.take_stdout();
  std::unique_ptr<platform::PipeReader> err = child.take_stderr();

  std::vector<std::string> error_lines;
  std::thread error_reader;
  if (err) {
    // The thread borrows the pipe and the vector from this function, so it must be joined before
    // they go out of scope.
    error_reader = std::thread([&error_lines, pipe = err.get()] {
      read_output_lines(*pipe, [&](std::string_view line) {
        if (is_valid_utf8(line)) error_lines.emplace_back(line);
      });
    });
  }
  if (out) {
    read_output_lines(*out, [&](std::string_view line) {
      if (is_valid_utf8(line)) emit_cli_output(app, std::string(line), "stdout");
    });
  }
  // The join ends all writes to error_lines, so the loop below needs no lock.
  if (error_reader.joinable()) error_reader.join();
  for (const std::string& line : error_lines) emit_cli_output(app, line, classify(line));
}

}  // namespace md
