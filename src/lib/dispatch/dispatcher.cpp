/*
 * Looks a call up by name in the command table and gets its handler running, with the answer
 * travelling back through the call's reply object. An entry with a start function is begun at once
 * on the caller's thread, whatever its mode; the others become a task that the runtime queues or
 * spawns by mode. Both ways build the context in the same wrapper, so exceptions thrown by a
 * handler turn into rejections.
 */
#include "lib/dispatch/dispatcher.h"

#include "lib/dispatch/command_table.h"
#include "shell/runtime.h"

namespace md {
namespace {

void settle(shell::Reply& reply, const CommandResult& result) {
  if (result) {
    reply.resolve(result->text);
  } else {
    reply.reject(result.error());
  }
}

// Runs `body` with the call's context; an argument that cannot be read answers the shell's text,
// any other exception its own text.
template <typename Body>
void with_context(const shell::CommandCall& call, Body&& body) {
  shell::answer_exceptions(*call.reply, [&] {
    CommandContext context{call.name, CommandArgs(call.args, call.raw_payload), call.app, *call.states};
    try {
      body(context);
    } catch (const ArgumentError& error) {
      call.reply->reject(shell::argument_error_text(call.name, error.key, error.reason));
    }
  });
}

void run_command(const CommandEntry& entry, const shell::CommandCall& call) {
  with_context(call, [&](CommandContext& context) { settle(*call.reply, entry.run(context)); });
}

void start_command(const CommandEntry& entry, const shell::CommandCall& call) {
  with_context(call, [&](CommandContext& context) {
    // The callback holds its own copy of the reply handle because it may fire after this call has
    // returned. The context is a local of the wrapper and is gone by then, so a start function
    // must not keep a reference to it.
    entry.start(context, [reply = call.reply](CommandResult result) { settle(*reply, result); });
  });
}

}  // namespace

bool dispatch_command(shell::CommandCall call) {
  const auto& table = command_table();
  auto it = table.find(call.name);
  if (it == table.end()) return false;
  const CommandEntry& entry = it->second;
  if (entry.start) {
    start_command(entry, call);
    return true;
  }
  // The task may run after this function has returned, so it owns the call. The entry is captured
  // by reference and has to stay in the table until the task ends.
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
