#pragma once
// The running program's own file, and putting a verified update in its place.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::platform {

// The file of the running program (read at start, before an update may replace it).
Result<std::filesystem::path> current_program_path();

// A new, empty file that a download is written to before it is checked; never executable. Here
// it lies beside the program (so that the replacement is one rename on the same file system); on
// Windows it is a fresh folder in the temporary folder, holding the installer's own file name.
Result<std::filesystem::path> create_update_download_file(const std::filesystem::path& program,
                                                          std::string_view artifact_name);

// Installs a verified download. Here the program file is replaced: the download gets the
// program's permissions and is renamed over it. On Windows the installer is started in
// `windows_install_mode`.
Result<void> install_verified_update(const std::filesystem::path& download, const std::filesystem::path& program,
                                     const std::string& windows_install_mode);

}  // namespace md::platform
