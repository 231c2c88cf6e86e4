#pragma once
#include "shell/command_call.h"

namespace md {

// Matches the call's name exactly and runs the command where its mode says. Returns false for a
// name outside the table, leaving the reply to the shell.
bool dispatch_command(shell::CommandCall call);

}  // namespace md
