/*
 * Steers page downloads into one folder and reports how they end. A download signals three
 * handlers in turn: one picks the target, one notes a failure, one builds the outcome and calls
 * the listener. Between signals their only shared state is text attached to the download object
 * itself, so several downloads can run at once without a table. The listener lives as long as the
 * web context that owns it.
 */
#include "shell/gtk/downloads.h"

#include <cstdio>
#include <system_error>

#include "platform/folders.h"
#include "util/json.h"

namespace md::shell::gtk {
namespace fs = std::filesystem;

// An empty path counts as no path, for either argument, so a blank setting falls through to the
// home folder.
std::optional<fs::path> downloads_folder(const std::optional<fs::path>& configured, const std::optional<fs::path>& home) {
  if (configured && !configured->empty()) return configured;
  if (home && !home->empty()) return *home / "Downloads";
  return std::nullopt;
}

fs::path download_target(const fs::path& folder, const std::string& suggested) {
  std::string name = suggested;
  // Both kinds of slash count, so "a/b\c.pdf" becomes "c.pdf" and no suggestion can lead out of
  // the folder.
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  fs::path target = folder / platform::path_from_text(name);
  std::error_code ignored;
  if (!fs::exists(target, ignored)) return target;
  fs::path stem = target.stem();
  fs::path extension = target.extension();
  // Only the last extension is split off: a taken "report.tar.gz" is tried as "report.tar (1).gz",
  // then "report.tar (2).gz", until a name is free.
  for (int n = 1;; ++n) {
    fs::path numbered = folder / platform::path_from_text(platform::path_text(stem) + " (" + std::to_string(n) + ")" +
                                                          platform::path_text(extension));
    if (!fs::exists(numbered, ignored)) return numbered;
  }
}

std::pair<std::string, std::string> download_event(const DownloadOutcome& outcome) {
  json payload = {{"suggestedName", outcome.suggested_name}};
  if (outcome.saved_to) {
    payload["path"] = platform::path_text(*outcome.saved_to);
    return {"download-finished", to_json_text(payload)};
  }
  payload["error"] = outcome.error;
  return {"download-failed", to_json_text(payload)};
}

namespace {

constexpr const char* kSuggestedKey = "md-suggested-name";
constexpr const char* kTargetKey = "md-target";
constexpr const char* kErrorKey = "md-error";

// Gives "" for a key never set, so callers test for emptiness, not null. The pointer is borrowed
// and holds until the key is set again or the download goes away.
const char* text_of(WebKitDownload* download, const char* key) {
  auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(download), key));
  return text ? text : "";
}

void keep_text(WebKitDownload* download, const char* key, const std::string& text) {
  g_object_set_data_full(G_OBJECT(download), key, g_strdup(text.c_str()), g_free);
}

// Runs once the suggested name is known. The name is kept before anything can fail, so that a
// failed download is still reported under it.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  keep_text(download, kSuggestedKey, suggested ? suggested : "");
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
  keep_text(download, kTargetKey, platform::path_text(target));
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) return FALSE;
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  keep_text(download, kErrorKey, error && error->message ? error->message : "The download failed");
}

// "finished" follows "failed" too.
void on_finished(WebKitDownload* download, gpointer data) {
  // An error outranks a target, because the target is noted before the transfer and stays set when
  // that fails.
  DownloadOutcome outcome{text_of(download, kSuggestedKey), std::nullopt, text_of(download, kErrorKey)};
  const char* target = text_of(download, kTargetKey);
  if (outcome.error.empty() && *target) outcome.saved_to = platform::path_from_text(target);
  else if (outcome.error.empty()) outcome.error = "No downloads folder to save it in";
  (*static_cast<DownloadListener*>(data))(outcome);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
}

void forget_listener(gpointer data) { delete static_cast<DownloadListener*>(data); }

}  // namespace

void save_downloads_in_downloads_folder(WebKitWebContext* context, DownloadListener listener) {
  auto* held = new DownloadListener(std::move(listener));
  // The context owns the listener and the handlers borrow it. Call this once per context: a second
  // call would free the first listener while its signal handler still points to it.
  g_object_set_data_full(G_OBJECT(context), "md-download-listener", held, forget_listener);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), held);
}

}  // namespace md::shell::gtk
