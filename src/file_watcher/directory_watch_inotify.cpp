// The directory-change source over inotify. A recursive watch is one inotify watch per folder;
// folders created or moved in later get theirs as their creation is read.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "file_watcher/directory_watch.h"
#include "platform/posix/posix_error.h"

namespace md::file_watcher {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string watch_error_text(int error) {
  if (error == ENOSPC) return "The system's limit of inotify watches was reached";
  return platform::errno_text(error);
}

// The caller of `add` and the reader thread share the map from watch descriptor to path, and
// mutex_ guards it. Events carry only a descriptor and a name, so a path can be rebuilt only while
// its entry exists.
class InotifyWatch : public DirectoryWatch {
 public:
  InotifyWatch(int inotify_fd, int wake_fd, DirectoryWatchCallbacks callbacks)
      : fd_(inotify_fd), wake_fd_(wake_fd), callbacks_(std::move(callbacks)) {
    reader_ = std::thread([this] { run(); });
  }

  ~InotifyWatch() override {
    std::uint64_t one = 1;
    // The reader polls without a timeout, so this write is what ends its wait. The descriptors are
    // closed only after the join, when nothing reads them.
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    reader_.join();
    ::close(fd_);
    ::close(wake_fd_);
  }

  Result<void> add(const fs::path& path, bool recursive) override {
    // Held from before the watch exists until it is remembered, so the reader cannot look up a
    // descriptor that has no entry yet.
    std::lock_guard lock(mutex_);
    int wd = ::inotify_add_watch(fd_, path.c_str(), kWatchMask);
    if (wd < 0) return fail(watch_error_text(errno));
    remember(wd, path, recursive);
    watches_[wd].added = true;
    std::error_code ec;
    if (recursive && fs::is_directory(path, ec)) return add_folders_below(path);
    return {};
  }

 private:
  struct Watched {
    fs::path path;
    bool recursive = false;
    bool added = false;  // given to `add` itself, not found below such a folder
  };

  // Caller holds mutex_.
  void remember(int wd, const fs::path& path, bool recursive) {
    // inotify returns the same descriptor for a folder already watched. The first path is then
    // kept, and recursive can only turn from false to true, so a later plain `add` does not narrow
    // the watch.
    auto [it, inserted] = watches_.try_emplace(wd, Watched{path, recursive});
    if (!inserted) it->second.recursive = it->second.recursive || recursive;
  }

  // Watches every folder below `top` that may be descended into, links not followed. Folders that
  // vanish or cannot be read meanwhile are passed over; running out of watches is an error.
  // Caller holds mutex_.
  Result<void> add_folders_below(const fs::path& top) {
    std::error_code ec;
    fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      // is_directory follows links, so a link to a folder needs the second test.
      if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
      // `descend` runs with mutex_ held, so it must not call `add`.
      if (callbacks_.descend && !callbacks_.descend(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      // The two extra flags make the call fail if the entry became a file or a link after the test
      // above.
      int wd = ::inotify_add_watch(fd_, it->path().c_str(), kWatchMask | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        if (errno == ENOSPC || errno == ENOMEM) return fail(watch_error_text(errno));
        it.disable_recursion_pending();
        continue;
      }
      remember(wd, it->path(), true);
    }
    return {};
  }

  // Caller holds mutex_.
  void forget_folder_and_below(const fs::path& folder) {
    // A moved folder keeps its inotify watches, which would go on reporting under the old path.
    for (auto it = watches_.begin(); it != watches_.end();) {
      const fs::path& p = it->second.path;
      // Compares whole path components: for /a/b this matches /a/b and /a/b/c but not /a/bc.
      auto [end, _] = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
      if (end == folder.end()) {
        ::inotify_rm_watch(fd_, it->first);
        it = watches_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Reads one event; returns the path it reports, if any. Caller holds mutex_.
  std::optional<fs::path> take_event(const inotify_event& event) {
    auto found = watches_.find(event.wd);
    // Events queued before a watch was forgotten can still arrive; their path is no longer known.
    if (found == watches_.end()) return std::nullopt;
    // The kernel has dropped this watch, and its descriptor must not stay tied to the old path.
    if (event.mask & IN_IGNORED) {
      watches_.erase(found);
      return std::nullopt;
    }
    Watched watched = found->second;
    // A length of zero means the event concerns the watched path itself; otherwise the name is an
    // entry in it, so a.txt under /w gives /w/a.txt.
    fs::path path = event.len > 0 ? watched.path / event.name : watched.path;
    if (watched.added && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) gone_.push_back(path);
    bool folder = (event.mask & IN_ISDIR) != 0;
    // For a rename inside the tree this event comes before IN_MOVED_TO, so the old entries are
    // gone when the folder is watched again under its new name.
    if (folder && (event.mask & IN_MOVED_FROM)) forget_folder_and_below(path);
    if (folder && (event.mask & (IN_CREATE | IN_MOVED_TO)) && watched.recursive && event.len > 0) {
      if (!callbacks_.descend || callbacks_.descend(path)) {
        int wd = ::inotify_add_watch(fd_, path.c_str(), kWatchMask | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd >= 0) {
          remember(wd, path, true);
          // Folders made inside before the watch took hold raise no event here: after creating
          // a/b/c in one go, perhaps only a is reported, and this walk finds b and c.
          if (auto below = add_folders_below(path); !below) pending_error_ = below.error();
        } else if (errno == ENOSPC || errno == ENOMEM) {
          pending_error_ = watch_error_text(errno);
        }
      }
    }
    return path;
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (true) {
      int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        callbacks_.on_error(platform::errno_text(errno));
        return;
      }
      // Tested before reading, so stopping does not wait for queued events to be handled.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0) {
        // The descriptor is non-blocking, so EAGAIN only means there is nothing to read now.
        if (errno == EINTR || errno == EAGAIN) continue;
        callbacks_.on_error(platform::errno_text(errno));
        return;
      }
      deliver(buffer, static_cast<std::size_t>(n));
    }
  }

  // Results are gathered under the mutex and handed out after its release, so on_change, on_error
  // and on_gone may call `add` without deadlock.
  void deliver(const char* buffer, std::size_t size) {
    std::vector<fs::path> changed;
    std::vector<std::string> errors;
    {
      std::lock_guard lock(mutex_);
      for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Records vary in length: a 16-byte header with a 16-byte name moves on by 32. Advancing
        // before the overflow test keeps its `continue` from meeting the same record again.
        at += sizeof(inotify_event) + event->len;
        // An overflow event belongs to no watch, so take_event would drop it silently.
        if (event->mask & IN_Q_OVERFLOW) {
          errors.push_back("Too many changes at once: the system's event queue overflowed");
          continue;
        }
        if (auto path = take_event(*event)) changed.push_back(std::move(*path));
        if (pending_error_) errors.push_back(std::move(*pending_error_));
        // Moving from an optional leaves it engaged, so without the reset the next event would
        // report an empty error.
        pending_error_.reset();
      }
    }
    std::vector<fs::path> gone;
    {
      std::lock_guard lock(mutex_);
      gone.swap(gone_);
    }
    for (auto& error : errors) callbacks_.on_error(std::move(error));
    for (auto& path : changed) callbacks_.on_change(std::move(path));
    if (callbacks_.on_gone) {
      for (auto& path : gone) callbacks_.on_gone(std::move(path));
    }
  }

  int fd_;
  int wake_fd_;
  DirectoryWatchCallbacks callbacks_;
  std::mutex mutex_;
  std::map<int, Watched> watches_;
  std::optional<std::string> pending_error_;
  std::vector<fs::path> gone_;  // under mutex_, until delivered
  std::thread reader_;
};

}  // namespace

Result<std::unique_ptr<DirectoryWatch>> open_directory_watch(DirectoryWatchCallbacks callbacks) {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return fail(platform::errno_text(errno));
  int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    // close may change errno, so the eventfd error is saved first.
    int error = errno;
    ::close(fd);
    return fail(platform::errno_text(error));
  }
  return std::unique_ptr<DirectoryWatch>(std::make_unique<InotifyWatch>(fd, wake, std::move(callbacks)));
}

}  // namespace md::file_watcher
