#pragma once
// Known folders and the text form of paths.
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace md::platform {

// The user's home: USERPROFILE when set, else HOME, else the password database (on Windows the
// profile known folder).
std::optional<std::filesystem::path> home_dir();
// Roaming application data: APPDATA when set, else XDG_CONFIG_HOME, else ~/.config (on Windows
// the roaming application-data known folder).
std::optional<std::filesystem::path> roaming_app_data_dir();
// Local application data: LOCALAPPDATA when set, else XDG_DATA_HOME, else ~/.local/share (on
// Windows the local application-data known folder).
std::optional<std::filesystem::path> local_app_data_dir();
// The user's temporary folder: TMPDIR when set, else a private folder (mode 0700) of this user
// (on Windows the system's answer: TMP, TEMP, else a folder below the profile).
Result<std::filesystem::path> temp_dir();

// A path as UTF-8 text; sequences without a text form become U+FFFD.
std::string path_text(const std::filesystem::path& path);
// A path from UTF-8 text.
std::filesystem::path path_from_text(const std::string& text);

}  // namespace md::platform
