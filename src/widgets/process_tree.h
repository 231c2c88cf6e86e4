#pragma once
// Ending a widget development server with everything it started.
#include "platform/process.h"

namespace md::widgets {

// Windows: `taskkill /F /T /PID <pid>`, waited for. Elsewhere the server leads a process group of
// its own (it is started with `new_process_group`) and the whole group is ended. Then the process
// itself is ended through its handle. Failures are ignored.
void kill_process_tree(platform::Child& child);

}  // namespace md::widgets
