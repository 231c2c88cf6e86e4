#pragma once
// The operating system's directory-change source: inotify on Linux, ReadDirectoryChangesW on
// Windows. It reports each changed path as it arrives, on a reader thread of its own.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "util/result.h"

namespace md::file_watcher {

struct DirectoryWatchCallbacks {
  std::function<void(std::filesystem::path)> on_change;
  std::function<void(std::string)> on_error;
  // In a recursive watch, folders for which this is false are neither watched nor reported below.
  std::function<bool(const std::filesystem::path& folder)> descend;
  // A path given to `add` was itself deleted or moved away: its watch has ended.
  std::function<void(std::filesystem::path)> on_gone;
};

class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;  // stops reading and joins the reader thread
  // Watches a folder (or a single file), with or without the folders below it.
  virtual Result<void> add(const std::filesystem::path& path, bool recursive) = 0;
};

Result<std::unique_ptr<DirectoryWatch>> open_directory_watch(DirectoryWatchCallbacks callbacks);

}  // namespace md::file_watcher
