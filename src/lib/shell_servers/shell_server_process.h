#pragma once
// A server process started by the shell's own server commands.
#include "platform/process.h"

namespace md {

struct ShellServerProcess {
  platform::Child child;
};

}  // namespace md
