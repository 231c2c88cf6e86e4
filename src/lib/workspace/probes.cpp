/*
 * Provides the shared pieces of the version checks: a spec with no input, a run limited by the
 * probe timeout from the settings, and a PATH with the Node.js install folders added.
 */
#include "lib/workspace/probes.h"

#include <cstdio>

#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md {

platform::ProcessSpec probe_spec(std::string program, std::vector<std::string> args) {
  platform::ProcessSpec spec;
  spec.program = std::move(program);
  spec.args = std::move(args);
  spec.stdin_mode = platform::StdioMode::null;
  return spec;
}

ChildRun run_probe(platform::ProcessSpec spec) { return run_to_end(std::move(spec), shell::settings().probe_timeout); }

// A successful run that printed nothing gives an empty text, not nothing; "v20.11.0" and a line
// feed give "v20.11.0".
std::optional<std::string> version_from_output(const ChildRun& run) {
  if (!run.succeeded()) return std::nullopt;
  return std::string(trim(utf8_lossy(run.out)));
}

platform::ProcessSpec tsx_probe_spec(std::string npx_program) {
  auto spec = probe_spec(std::move(npx_program), {"tsx", "--version"});
  // npm reads this as its "yes" setting; with false, npx does not install a missing tsx, so the
  // probe tests and changes nothing.
  spec.env["npm_config_yes"] = "false";
  return spec;
}

ProbePath probe_path() {
  ProbePath out;
  out.install_locations = platform::node_install_locations();
  // No private folder is passed, so this PATH serves the search for a system Node.js.
  out.value = platform::node_first_path(std::nullopt, out.install_locations,
                                        platform::env_text("PATH").value_or(""), platform::native_path_form());
  return out;
}

}  // namespace md
