#pragma once
// Page downloads go to the user's downloads folder under the name the page suggested.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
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

// What became of a page download: the name the page suggested, and where it was saved or why not.
struct DownloadOutcome {
  std::string suggested_name;
  std::optional<std::filesystem::path> saved_to;
  std::string error;
};

// The page event for an outcome: "download-finished" {suggestedName, path} or "download-failed"
// {suggestedName, error}, as JSON text.
std::pair<std::string, std::string> download_event(const DownloadOutcome& outcome);

using DownloadListener = std::function<void(const DownloadOutcome&)>;

// Every download of the context's pages is saved there; `listener` hears how each one ended.
void save_downloads_in_downloads_folder(WebKitWebContext* context, DownloadListener listener);

}  // namespace md::shell::gtk
