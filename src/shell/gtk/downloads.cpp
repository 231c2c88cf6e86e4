#include "shell/gtk/downloads.h"

#include <cstdio>
#include <system_error>

#include "platform/folders.h"

namespace md::shell::gtk {
namespace fs = std::filesystem;

std::optional<fs::path> downloads_folder(const std::optional<fs::path>& configured, const std::optional<fs::path>& home) {
  if (configured && !configured->empty()) return configured;
  if (home && !home->empty()) return *home / "Downloads";
  return std::nullopt;
}

fs::path download_target(const fs::path& folder, const std::string& suggested) {
  std::string name = suggested;
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  fs::path target = folder / platform::path_from_text(name);
  std::error_code ignored;
  if (!fs::exists(target, ignored)) return target;
  fs::path stem = target.stem();
  fs::path extension = target.extension();
  for (int n = 1;; ++n) {
    fs::path numbered = folder / platform::path_from_text(platform::path_text(stem) + " (" + std::to_string(n) + ")" +
                                                          platform::path_text(extension));
    if (!fs::exists(numbered, ignored)) return numbered;
  }
}

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  auto folder = downloads_folder(configured ? std::optional<fs::path>(configured) : std::nullopt, platform::home_dir());
  if (!folder) return FALSE;
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) {
    std::fprintf(stderr, "Failed to create the downloads folder %s: %s\n", platform::path_text(*folder).c_str(),
                 error.message().c_str());
    return FALSE;
  }
  fs::path target = download_target(*folder, suggested ? suggested : "");
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) return FALSE;
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void save_downloads_in_downloads_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace md::shell::gtk
