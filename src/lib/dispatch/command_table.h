#pragma once
// The table of every command the page can call: its name, where it runs, and how it is called.
#include <functional>
#include <map>
#include <string>

#include "lib/app_state.h"
#include "lib/dispatch/command_args.h"
#include "lib/dispatch/command_result.h"
#include "shell/app_handle.h"
#include "shell/state_manager.h"

namespace md {

enum class CommandMode {
  sync,        // one at a time, in arrival order, on the command thread
  async,       // on the worker pool
  async_long,  // on a thread of its own: work that blocks for long (installs, downloads, children)
};

struct CommandContext {
  const std::string& name;
  CommandArgs args;
  shell::AppHandle app;
  shell::StateManager& states;

  AppState& app_state() const { return states.get<AppState>(); }
  HttpMcpConnectionState& http_state() const { return states.get<HttpMcpConnectionState>(); }
};

using CommandDone = std::function<void(CommandResult)>;

struct CommandEntry {
  CommandMode mode;
  std::function<CommandResult(CommandContext&)> run;
  // For an asynchronous command whose work waits on others (a server's reply): starts it on the
  // caller's thread without ever blocking, and answers through `done` from whichever thread
  // settles it. Used in place of `run` when set.
  std::function<void(CommandContext&, CommandDone)> start;
};

const std::map<std::string, CommandEntry, std::less<>>& command_table();

}  // namespace md
