/*
 * Keeps a map from project path text to a running notifier, whose deliveries are filtered for
 * relevance and emitted as an event to the app. Starting builds the notifier, attaches its folders
 * and only then stores it in the map, so a failure on the way leaves an existing watcher in place.
 * The map is reached only under its lock, and erasing an entry is what stops a watcher. Because a
 * notifier cannot be destroyed from its own thread, a deleted project folder is handled by a
 * separate removal thread that takes the lock itself.
 */
#include "file_watcher/file_watcher_manager.h"

#include "util/log_lines.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "file_watcher/relevance.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "shell/settings.h"
#include "util/text.h"
#include "util/unicode_case.h"

namespace md::file_watcher {
namespace {

namespace fs = std::filesystem;

// Whether the file system reports anything at the path (links followed).
bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec;
}

// Nothing below a dependency folder is relevant, so such folders are not watched at all: large
// projects stay within the system's limit of watches.
bool outside_dependency_folders(const fs::path& folder) {
  // The test is a lower-cased substring match, so "Node_Modules" and "old_node_modules" are left
  // out as well.
  return !contains(unicode_lower(platform::path_text(folder.filename())), "node_modules");
}

// Runs on the watcher's own thread, which must neither take the watchers lock (a stop holds it
// while it waits for this thread) nor drop its own watcher: another thread does both.
void drop_removed_project(FileWatcherManager& manager, const std::string& project_path,
                          const DebouncedNotifier* notifier) {
  // The notifier pointer serves only as an identity and is not dereferenced. If the project was
  // restarted in the meantime, the map holds another notifier under the same text, and that one
  // must stay.
  manager.removals.start([&manager, project_path, notifier] {
    manager.watchers.with([&](auto& watchers) {
      auto found = watchers.find(project_path);
      if (found == watchers.end() || found->second.get() != notifier) return;  // stopped or replaced meanwhile
      watchers.erase(found);
      log_out("[FileWatcher] Project folder removed, stopped watching project: " + quoted_excerpt(project_path));
    });
  });
}

}  // namespace

Result<void> start_file_watcher(FileWatcherManager& manager, const std::string& project_path) {
  fs::path project = platform::path_from_text(project_path);
  if (!metadata_readable(project)) return fail("Project path does not exist: " + quoted_excerpt(project_path));

  // The handle is copied out so that its lock is not held during the setup below.
  auto app = manager.app_handle.with([](auto& handle) { return handle; });
  if (!app) return fail("App handle not set");

  // The handler has to know its own notifier, which does not exist until create() returns. The
  // shared cell is captured empty and filled afterwards, before any folder is watched.
  auto self = std::make_shared<std::atomic<const DebouncedNotifier*>>(nullptr);
  auto notifier = DebouncedNotifier::create(
      shell::settings().file_watch_debounce,
      [app = *app, project_path, project, self, &manager](const NotifierDelivery& delivery) {
        // Ordinary batches and errors go on to emit_file_changes. A vanished folder matters only
        // if it is the project itself; losing `src` alone leaves the root watch running.
        if (!delivery.gone) return emit_file_changes(app, project_path, delivery);
        if (*delivery.gone == project) drop_removed_project(manager, project_path, self->load());
      },
      outside_dependency_folders);
  if (!notifier) return fail("Failed to create debouncer: " + notifier.error());
  self->store(notifier->get());

  fs::path src = project / "src";
  // A project without `src` is accepted and gets only the root watch.
  if (metadata_readable(src)) {
    if (auto watched = (*notifier)->watch(src, true); !watched) {
      return fail("Failed to watch src directory: " + watched.error());
    }
    log_out("[FileWatcher] Watching src directory: " + quoted_excerpt(platform::path_text(src)));
  }
  // Not recursive: a change to package.json in the project folder is seen, one to lib/a.ts is not.
  if (auto watched = (*notifier)->watch(project, false); !watched) {
    return fail("Failed to watch project root: " + watched.error());
  }
  log_out("[FileWatcher] Watching project root: " + quoted_excerpt(project_path));

  // The map is touched only once every watch has succeeded; the early returns above destroy the
  // new notifier and leave the map as it was.
  manager.watchers.with([&](auto& watchers) {
    watchers[project_path] = std::move(notifier.value());  // a watcher of the same text stops here
    log_out("[FileWatcher] Started watching project: " + quoted_excerpt(project_path));
  });
  return {};
}

void stop_file_watcher(FileWatcherManager& manager, const std::string& project_path) {
  manager.watchers.with([&](auto& watchers) {
    auto found = watchers.find(project_path);
    if (found == watchers.end()) return;
    // Erasing destroys the notifier while the lock is held, so its handler must never wait for
    // this lock.
    watchers.erase(found);
    log_out("[FileWatcher] Stopped watching project: " + quoted_excerpt(project_path));
  });
}

void stop_all_watchers(FileWatcherManager& manager) {
  // Joined before the lock is taken: a removal thread needs the same lock, so waiting for it while
  // holding the lock would deadlock.
  manager.removals.join_all();
  manager.watchers.with([](auto& watchers) {
    std::size_t count = watchers.size();
    watchers.clear();
    log_out("[FileWatcher] Stopped watching " + std::to_string(count) + " projects");
  });
}

bool is_watching_project(FileWatcherManager& manager, const std::string& project_path) {
  return manager.watchers.with([&](auto& watchers) { return watchers.count(project_path) > 0; });
}

std::vector<std::string> get_watched_projects(FileWatcherManager& manager) {
  // Returns a copy made under the lock, in the map's key order; watchers may start or stop right
  // after.
  return manager.watchers.with([](auto& watchers) {
    std::vector<std::string> paths;
    for (const auto& [path, watcher] : watchers) paths.push_back(path);
    return paths;
  });
}

void emit_file_changes(const shell::AppHandle& app, const std::string& project_path,
                       const NotifierDelivery& delivery) {
  // A delivery with an error is only logged; paths it might carry are not looked at.
  if (delivery.error) {
    log_err("[FileWatcher] Watch error: " + debug_quoted(*delivery.error));
    return;
  }
  std::vector<std::string> changed;
  for (const auto& path : delivery.paths) {
    std::string text = platform::path_text(path);
    if (is_relevant_change(text, project_path)) changed.push_back(std::move(text));
  }
  // A batch with nothing relevant sends no event and prints nothing.
  if (changed.empty()) return;
  log_out("[FileWatcher] Relevant changes detected in " + quoted_excerpt(project_path) + ": " + debug_list(changed));

  json payload = {{"changedFiles", changed}, {"projectPath", project_path}, {"timestamp", platform::unix_time_seconds()}};
  // Emitting only queues the event, so a watcher being stopped never waits on it.
  if (auto sent = shell::emit_event(app, "mcp-file-changed", payload); !sent) {
    log_err("[FileWatcher] Failed to emit event: " + sent.error());
  }
}

}  // namespace md::file_watcher
