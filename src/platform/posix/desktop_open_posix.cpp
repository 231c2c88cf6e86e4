#include "platform/desktop_open.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace md::platform {
namespace {

Result<void> start_detached(std::string program, std::vector<std::string> args,
                            std::optional<std::filesystem::path> cwd = std::nullopt) {
  ProcessSpec spec;
  spec.program = std::move(program);
  spec.args = std::move(args);
  spec.cwd = std::move(cwd);
  spec.stdin_mode = StdioMode::null;
  return spawn_detached(spec);
}

}  // namespace

Result<void> open_folder_in_file_manager(const std::string& path) { return start_detached("xdg-open", {path}); }

Result<void> open_terminal_in(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return fail("Not a folder: " + folder);
  std::string path_value = get_env("PATH").value_or("");
  for (const char* terminal : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"}) {
    if (search_path(terminal, path_value)) return start_detached(terminal, {}, std::filesystem::path(folder));
  }
  return fail("No terminal emulator found");
}

Result<void> open_url_with_system_handler(const std::string& url) { return start_detached("xdg-open", {url}); }

}  // namespace md::platform
