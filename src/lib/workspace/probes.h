#pragma once
// Probes: short children that answer a question about the toolchain, such as "--version".
#include <optional>
#include <string>
#include <vector>

#include "lib/workspace/child_run.h"
#include "platform/process.h"
#include "util/log_lines.h"

namespace md {


// A probe of `program` with `args`: standard input on the null device, the environment inherited.
platform::ProcessSpec probe_spec(std::string program, std::vector<std::string> args);

// Runs a probe to its end; one still running after the probe time limit is ended and fails.
ChildRun run_probe(platform::ProcessSpec spec);

// Nothing when the run did not succeed; else its standard output, decoded with replacement
// characters and trimmed.
std::optional<std::string> version_from_output(const ChildRun& run);

// "tsx --version" through npx. npx is told not to install a missing tsx, so a missing tsx reads
// as not available rather than being downloaded and run.
platform::ProcessSpec tsx_probe_spec(std::string npx_program);

// The usual Node.js install folders followed by this process's PATH: the PATH of the probes.
struct ProbePath {
  std::vector<std::string> install_locations;
  std::string value;
};
ProbePath probe_path();

}  // namespace md
