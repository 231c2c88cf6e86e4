#pragma once
// One running instance per user and application identifier. A second launch hands its argument
// list and working folder to the running instance and ends; the hand-over channel accepts only
// peers of the same user.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/settings.h"

namespace md::shell {

struct SecondLaunch {
  std::vector<std::string> args;  // the program path first
  std::string cwd;
};

class SingleInstance {
 public:
  enum class Outcome {
    primary,    // this process is the running instance; it listens for later launches
    handed_over,  // another instance took this launch: end the process with code 0
    unguarded,  // the channel could not be set up; the process runs without the guard
  };

  // `on_launch` runs on a thread of the guard's own after the launch was acknowledged.
  static std::unique_ptr<SingleInstance> acquire(const std::string& identifier, const SecondLaunch& this_launch,
                                                 std::function<void(SecondLaunch)> on_launch, Outcome* outcome,
                                                 std::string* problem);
  virtual ~SingleInstance() = default;
  // Stops listening and frees the channel's name, so that a new process can become the running
  // instance. Returns once the name is free.
  virtual void release() = 0;
};

// The channel's name for an identifier and the current user.
std::string single_instance_channel_name(const std::string& identifier);

}  // namespace md::shell
