#pragma once
// Source watching: one debounced watcher per project path, and the handle their events go through.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_watcher/debounced_notifier.h"
#include "shell/app_handle.h"
#include "shell/locked.h"
#include "util/owned_threads.h"
#include "util/result.h"

namespace md::file_watcher {

struct FileWatcherManager {
  // Keyed by the project path text exactly as given; dropping a watcher stops it.
  shell::Locked<std::map<std::string, std::unique_ptr<DebouncedNotifier>>> watchers;
  shell::Locked<std::optional<shell::AppHandle>> app_handle;
  // Drop the watchers whose project folder went away (a watcher cannot drop itself). Declared
  // last: joined before the maps above go.
  OwnedThreads removals;
};

// Watches the project's `src` folder with everything below it and the project folder's own
// entries, and emits "mcp-file-changed" for relevant changes. Replaces a watcher of the same text.
// A watcher whose project folder is deleted or moved away stops and is dropped.
Result<void> start_file_watcher(FileWatcherManager& manager, const std::string& project_path);
void stop_file_watcher(FileWatcherManager& manager, const std::string& project_path);
// Stops and removes every watcher; cannot fail.
void stop_all_watchers(FileWatcherManager& manager);
bool is_watching_project(FileWatcherManager& manager, const std::string& project_path);
std::vector<std::string> get_watched_projects(FileWatcherManager& manager);

// The notifier's handler: prints and emits one batch of relevant changes, or prints its error.
void emit_file_changes(const shell::AppHandle& app, const std::string& project_path, const NotifierDelivery& delivery);

}  // namespace md::file_watcher
