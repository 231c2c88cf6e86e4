#pragma once
// Page downloads go to the user's downloads folder under the name the page suggested.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace md::shell::gtk {

// The downloads folder: the desktop's configured one, else "Downloads" in the home folder.
std::optional<std::filesystem::path> downloads_folder(const std::optional<std::filesystem::path>& configured,
                                                      const std::optional<std::filesystem::path>& home);

// Where a download named `suggested` is saved in `folder`: only the last part of the name is
// kept ("download" when nothing is left), and an existing file gets " (1)", " (2)"... before the
// extension instead of being replaced.
std::filesystem::path download_target(const std::filesystem::path& folder, const std::string& suggested);

// Every download of the context's pages is saved there.
void save_downloads_in_downloads_folder(WebKitWebContext* context);

}  // namespace md::shell::gtk
