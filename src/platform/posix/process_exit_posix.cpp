/*
 * Words an exit status: code 1 gives "exit code 1", and signal 9 gives "signal 9 (Killed)" in
 * English.
 */
#include <cstring>

#include "platform/process_exit.h"

namespace md::platform {

std::string exit_status_text(const ExitStatus& status) {
  if (status.code) return "exit code " + std::to_string(*status.code);
  const char* name = ::strsignal(status.signal);
  return "signal " + std::to_string(status.signal) + (name ? std::string(" (") + name + ")" : "");
}

}  // namespace md::platform
