/*
 * Answers command calls that would otherwise stay open, because their handler threw or dropped the
 * reply, and words the shell's own errors.
 */
#include "shell/command_call.h"

#include "util/text.h"

namespace md::shell {

std::string unknown_command_text(const std::string& name) { return "Unknown command: " + quoted_excerpt(name); }

std::string unanswered_command_text(const std::string& command) {
  return "Command ended without an answer: " + quoted_excerpt(command);
}

Reply::~Reply() {
  if (answered_.load()) return;
  try {
    answer(false, unanswered_command_text(command_));
  } catch (...) {  // a destructor must not throw; the sink could not deliver
  }
}

void answer_exceptions(Reply& reply, const std::function<void()>& body) {
  try {
    // A throw after the body has answered changes nothing, since Reply ignores a second answer.
    body();
  } catch (const std::exception& error) {
    reply.reject(error.what());
  } catch (...) {
    // Something other than a std::exception carries no text to pass on.
    reply.reject("Command failed with an unknown error");
  }
}

std::string argument_error_text(const std::string& command, const std::string& key, const std::string& reason) {
  return "Invalid argument '" + key + "' for command '" + command + "': " + reason;
}

}  // namespace md::shell
