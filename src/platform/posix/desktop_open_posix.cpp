/*
 * Hands folders and URLs to the desktop's xdg-open, and starts a terminal from a fixed list of
 * programs.
 */
#include "platform/desktop_open.h"
#include "platform/desktop_start.h"
#include "util/text.h"
#include "platform/environment.h"

namespace md::platform {

Result<void> open_folder_in_file_manager(const std::string& path) { return start_detached("xdg-open", {path}); }

Result<void> open_terminal_in(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return fail("Not a folder: " + quoted_excerpt(folder));
  std::string path_value = get_env("PATH").value_or("");
  // The order is the preference: the first name found in PATH is started, and if that start fails
  // the later ones are not tried.
  for (const char* terminal : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"}) {
    if (search_path(terminal, path_value)) return start_detached(terminal, {}, std::filesystem::path(folder));
  }
  return fail("No terminal emulator found");
}

Result<void> open_url_with_system_handler(const std::string& url) { return start_detached("xdg-open", {url}); }

}  // namespace md::platform
