#include "shell/command_call.h"

namespace md::shell {

std::string unknown_command_text(const std::string& name) { return "Unknown command: " + name; }

std::string argument_error_text(const std::string& command, const std::string& key, const std::string& reason) {
  return "Invalid argument '" + key + "' for command '" + command + "': " + reason;
}

}  // namespace md::shell
