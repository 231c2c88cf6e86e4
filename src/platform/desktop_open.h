#pragma once
// Handing folders and URLs to the desktop: file manager, terminal, URL handler.
#include <filesystem>
#include <string>

#include "util/result.h"

namespace md::platform {

// Opens a folder in the file manager (`explorer <path>` on Windows, `xdg-open <path>` here).
Result<void> open_folder_in_file_manager(const std::string& path);
// Opens a terminal whose working folder is `folder`; the folder never enters a command line
// (`cmd /c start cmd` on Windows, the first terminal emulator found here).
Result<void> open_terminal_in(const std::string& folder);
// Hands a URL to the system's handler as one argument, without a command interpreter.
Result<void> open_url_with_system_handler(const std::string& url);

}  // namespace md::platform
