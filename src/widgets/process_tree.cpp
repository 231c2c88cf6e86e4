#include "widgets/process_tree.h"

#include <cstdio>

namespace md::widgets {

void kill_process_tree(platform::Child& child) {
  std::printf("[Widgets] Killing process tree for PID %ld\n", child.pid());
  std::fflush(stdout);
  // On Windows: taskkill /F /T /PID, waited for, then the process itself through its handle.
  (void)child.kill_tree();
  (void)child.kill();
}

}  // namespace md::widgets
