#pragma once
// Starting a desktop program (file manager, terminal, URL handler) that is left to run on its own,
// with default creation flags and nothing on its standard input.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace md::platform {

inline Result<void> start_detached(std::string program, std::vector<std::string> args,
                                   std::optional<std::filesystem::path> cwd = std::nullopt) {
  ProcessSpec spec;
  spec.program = std::move(program);
  spec.args = std::move(args);
  spec.cwd = std::move(cwd);
  spec.stdin_mode = StdioMode::null;
  return spawn_detached(spec);
}

}  // namespace md::platform
