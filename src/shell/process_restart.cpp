#include "shell/process_restart.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace md::shell {

void ProcessRestart::set_launch(std::filesystem::path program, std::vector<std::string> args, std::string cwd) {
  std::lock_guard lock(mutex_);
  program_ = std::move(program);
  args_ = std::move(args);
  cwd_ = std::move(cwd);
}

void ProcessRestart::set_cleanup(std::function<void()> cleanup) {
  std::lock_guard lock(mutex_);
  cleanup_ = std::move(cleanup);
}

void ProcessRestart::set_instance_release(std::function<void()> release) {
  std::lock_guard lock(mutex_);
  release_ = std::move(release);
}

void ProcessRestart::set_exit(std::function<void()> exit) {
  std::lock_guard lock(mutex_);
  exit_ = std::move(exit);
}

Result<void> ProcessRestart::restart() {
  // One restart at a time: a second call waits and then finds this process ending.
  std::lock_guard lock(mutex_);
  if (program_.empty()) return fail("Failed to restart: the program's file is not known");
  std::printf("🔄 Restarting %s\n", program_.string().c_str());
  std::fflush(stdout);
  if (cleanup_) cleanup_();
  if (release_) release_();
  platform::ProcessSpec spec;
  spec.program = program_.string();
  spec.args = args_;
  if (!cwd_.empty()) spec.cwd = cwd_;
  spec.stdin_mode = platform::StdioMode::null;
  if (auto started = platform::spawn_detached(spec); !started) {
    return fail("Failed to restart: " + started.error());
  }
  if (exit_) {
    exit_();
    return {};
  }
  std::fflush(nullptr);
  // The GTK thread and the workers are still running: end without running static destructors.
  std::_Exit(0);
}

}  // namespace md::shell
