#pragma once
// A server process started by the shell's own server commands, with the processes it starts. Its
// output is read and thrown away on threads of its own, so a chatty server never blocks on a full
// pipe; the record owns them and ends them when it goes.
#include <memory>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace md {

class ShellServerProcess {
 public:
  explicit ShellServerProcess(platform::Child child);
  ShellServerProcess(ShellServerProcess&&) noexcept = default;
  ShellServerProcess& operator=(ShellServerProcess&&) noexcept;
  ~ShellServerProcess();  // stops reading the output (whoever still holds it) and joins the readers

  long pid() const { return child_.pid(); }
  // Ends the process and everything it started (its tree, as kill_tree finds it); a failure is
  // ignored.
  void terminate();
  // Waits for the process to end; a failure is ignored.
  void wait();

 private:
  void stop_reading();

  platform::Child child_;
  std::vector<std::shared_ptr<platform::PipeReader>> outputs_;
  std::vector<std::thread> readers_;
};

}  // namespace md
