#pragma once
// A server process started by the shell's own server commands. Its output is read and thrown
// away on threads of its own, so a chatty server never blocks on a full pipe.
#include <memory>

#include "platform/process.h"

namespace md {

class ShellServerProcess {
 public:
  explicit ShellServerProcess(platform::Child child);
  ShellServerProcess(ShellServerProcess&&) noexcept = default;
  ShellServerProcess& operator=(ShellServerProcess&&) noexcept = default;

  long pid() const { return child_.pid(); }
  // Ends the process itself (not what it started); a failure is ignored.
  void terminate();
  // Waits for the process to end; a failure is ignored.
  void wait();

 private:
  platform::Child child_;
};

}  // namespace md
