#pragma once
// Running a child to its end with both output streams collected at the same time.
#include <chrono>
#include <optional>
#include <string>

#include "platform/process.h"
#include "util/result.h"

namespace md {

struct ChildRun {
  // The exit status; a failure when the child could not be started or waited for, or was ended
  // at the time limit.
  Result<platform::ExitStatus> exit = fail("not run");
  bool started = false;
  std::string out;
  std::string err;
  bool succeeded() const { return exit && exit->success(); }
};

// Starts `spec` with its standard output and error piped (the spec's standard input as given),
// reads both to their end and waits for the child. With a limit, a child (and what it started)
// still running when the limit passes is killed and the run fails.
ChildRun run_to_end(platform::ProcessSpec spec, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace md
