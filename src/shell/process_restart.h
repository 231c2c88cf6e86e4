#pragma once
// Restarting the program: the window clean-up, then the single-instance lock is released, then
// the same program file starts again with this launch's arguments, and this process ends, so the
// new process becomes the running instance instead of handing its launch to this one.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "util/result.h"

namespace md::shell {

class ProcessRestart {
 public:
  // The launch to repeat: the program file (taken at start, before an update replaces it), its
  // arguments after the program path, and the working folder.
  void set_launch(std::filesystem::path program, std::vector<std::string> args, std::string cwd);
  void set_cleanup(std::function<void()> cleanup);
  void set_instance_release(std::function<void()> release);
  // How this process ends once the new one runs (tests replace it).
  void set_exit(std::function<void()> exit);

  // Returns only when the new process could not be started; this process keeps running then.
  Result<void> restart();

 private:
  std::mutex mutex_;
  std::filesystem::path program_;
  std::vector<std::string> args_;
  std::string cwd_;
  std::function<void()> cleanup_;
  std::function<void()> release_;
  std::function<void()> exit_;
};

}  // namespace md::shell
