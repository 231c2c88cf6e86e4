#include "lib/dispatch/dispatcher.h"

#include "lib/dispatch/command_table.h"
#include "shell/runtime.h"

namespace md {
namespace {

void run_command(const CommandEntry& entry, const shell::CommandCall& call) {
  CommandContext context{call.name, CommandArgs(call.args, call.raw_payload), call.app, *call.states};
  try {
    CommandResult result = entry.run(context);
    if (result) {
      call.reply->resolve(result->text);
    } else {
      call.reply->reject(result.error());
    }
  } catch (const ArgumentError& error) {
    call.reply->reject(shell::argument_error_text(call.name, error.key, error.reason));
  }
}

}  // namespace

bool dispatch_command(shell::CommandCall call) {
  const auto& table = command_table();
  auto it = table.find(call.name);
  if (it == table.end()) return false;
  const CommandEntry& entry = it->second;
  auto task = [&entry, call = std::move(call)] { run_command(entry, call); };
  auto& runtime = shell::Runtime::shared();
  switch (entry.mode) {
    case CommandMode::sync:
      runtime.run_serial(std::move(task));
      break;
    case CommandMode::async:
      runtime.spawn(std::move(task));
      break;
    case CommandMode::async_long:
      runtime.spawn_blocking(std::move(task));
      break;
  }
  return true;
}

}  // namespace md
