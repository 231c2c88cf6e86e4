#include "widgets/process_tree.h"

#include <cstdio>
#include <string>

namespace md::widgets {

void kill_process_tree(platform::Child& child) {
  std::printf("[Widgets] Killing process tree for PID %ld\n", child.pid());
  std::fflush(stdout);
#ifdef _WIN32
  platform::ProcessSpec taskkill;
  taskkill.program = "taskkill";
  taskkill.args = {"/F", "/T", "/PID", std::to_string(child.pid())};
  taskkill.stdin_mode = platform::StdioMode::null;
  taskkill.stdout_mode = taskkill.stderr_mode = platform::StdioMode::null;
  if (auto run = platform::spawn(taskkill)) (void)run->wait();
#else
  (void)child.kill_tree();
#endif
  (void)child.kill();
}

}  // namespace md::widgets
