/*
 * Words an exit status as text, using the signal field when no code is set.
 */
#include "platform/process_exit.h"

namespace md::platform {

std::string exit_status_text(const ExitStatus& status) {
  return "exit code " + std::to_string(status.code.value_or(status.signal));
}

}  // namespace md::platform
