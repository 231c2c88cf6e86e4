#pragma once
// How a finished process ended, in words for error texts.
#include <string>

#include "platform/process.h"

namespace md::platform {

// "exit code 1", or "signal 9 (Killed)" where the platform has signals.
std::string exit_status_text(const ExitStatus& status);

}  // namespace md::platform
