#pragma once
// Source watching: one debounced watcher per project path, and the handle their events go through.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "shell/locked.h"

namespace md::file_watcher {

class ProjectWatcher;

struct FileWatcherManager {
  shell::Locked<std::map<std::string, std::shared_ptr<ProjectWatcher>>> watchers;
  shell::Locked<std::optional<shell::AppHandle>> app_handle;
};

}  // namespace md::file_watcher
