// The directory-change source over ReadDirectoryChangesW: one overlapped read per watched folder,
// all waited for by one reader thread. A watched file is its folder's watch, narrowed to its name.
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "file_watcher/directory_watch.h"
#include "platform/windows/win32.h"

namespace md::file_watcher {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// The system's text without its closing full stop.
std::string system_error_text(DWORD code) {
  std::string text = platform::win32::error_text(code);
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The system writes into `overlapped` and `buffer` while a read is pending, so a Watched must stay
// at one address from its first start_read until its destructor has waited the read out. That is
// why watches_ holds it by unique_ptr: the vector may grow without moving it.
struct Watched {
  fs::path folder;
  std::optional<std::wstring> only_name;
  bool recursive = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  std::vector<DWORD> buffer = std::vector<DWORD>(16 * 1024);  // 64 KiB, DWORD-aligned

  // Cancelling only asks for the read to end. The blocking GetOverlappedResult waits until it
  // really has, because freeing the buffer earlier would let the system write into released
  // memory.
  ~Watched() {
    if (handle != INVALID_HANDLE_VALUE) {
      ::CancelIoEx(handle, &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
      ::CloseHandle(handle);
    }
    if (overlapped.hEvent) ::CloseHandle(overlapped.hEvent);
  }

  // The event is manual-reset and stays signalled after a read completes, so it is reset before
  // the next read; otherwise the reader's wait would return at once for a change already
  // delivered.
  bool start_read() {
    ::ResetEvent(overlapped.hEvent);
    return ::ReadDirectoryChangesW(handle, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)),
                                   recursive ? TRUE : FALSE, kNotifyFilter, nullptr, &overlapped, nullptr) != 0;
  }
};

class WindowsDirectoryWatch : public DirectoryWatch {
 public:
  // Both events must exist before the thread starts, since run() waits on them from its first
  // pass.
  explicit WindowsDirectoryWatch(DirectoryWatchCallbacks callbacks) : callbacks_(std::move(callbacks)) {
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    changed_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader_ = std::thread([this] { run(); });
  }

  // The reader is joined before the watches are cleared because it uses raw pointers to them
  // without the lock. This must not run on the reader thread itself, for example from a callback,
  // as the join would then wait for its own thread.
  ~WindowsDirectoryWatch() override {
    ::SetEvent(stop_);
    reader_.join();
    watches_.clear();
    ::CloseHandle(stop_);
    ::CloseHandle(changed_);
  }

  Result<void> add(const fs::path& path, bool recursive) override {
    std::error_code ec;
    // A path that is not a folder, including one that does not exist yet, is watched through its
    // parent: "C:\p\x.json" gives folder "C:\p" and only_name "x.json", never recursive.
    bool folder = fs::is_directory(path, ec);
    auto watched = std::make_unique<Watched>();
    watched->folder = folder ? path : path.parent_path();
    if (!folder) watched->only_name = path.filename().wstring();
    watched->recursive = folder && recursive;
    // Opening a directory handle requires FILE_FLAG_BACKUP_SEMANTICS. Sharing delete access lets
    // other programs rename or remove the folder while it is watched.
    watched->handle = ::CreateFileW(watched->folder.c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched->handle == INVALID_HANDLE_VALUE) return fail(system_error_text(::GetLastError()));
    watched->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!watched->overlapped.hEvent || !watched->start_read()) return fail(system_error_text(::GetLastError()));
    // The read is already running here, so changes made before the reader learns of this watch are
    // kept in its buffer and its event stays set. Signalling changed_ makes the reader rebuild its
    // handle list.
    std::lock_guard lock(mutex_);
    watches_.push_back(std::move(watched));
    ::SetEvent(changed_);
    return {};
  }

 private:
  // Whether every folder between the watched one and the changed entry may be descended into.
  bool below_descended_folders(const Watched& watched, const fs::path& relative) const {
    if (!callbacks_.descend) return true;
    fs::path folder = watched.folder;
    fs::path parent = relative.parent_path();
    // For "a\b\c.ts" below "C:\p" this asks about "C:\p\a" and "C:\p\a\b" but not about the entry
    // itself; a direct child has no folders between and passes.
    for (const auto& part : parent) {
      folder /= part;
      if (!callbacks_.descend(folder)) return false;
    }
    return true;
  }

  void deliver(Watched& watched, DWORD bytes) {
    // A read that succeeds with zero bytes means the changes did not fit the buffer, so there are
    // no records to walk; the caller still starts the next read.
    if (bytes == 0) {
      callbacks_.on_error("Too many changes at once: the system's change buffer overflowed");
      return;
    }
    const auto* base = reinterpret_cast<const char*>(watched.buffer.data());
    for (DWORD at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
      // FileNameLength counts bytes and the name has no terminator: 10 bytes make 5 characters.
      std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
      fs::path relative(name);
      bool wanted = watched.only_name ? name == *watched.only_name : below_descended_folders(watched, relative);
      if (wanted) callbacks_.on_change(watched.folder / relative);
      if (info->NextEntryOffset == 0) break;
      // Offsets are relative to the current record, so they add up; a zero offset marks the last
      // one.
      at += info->NextEntryOffset;
    }
  }

  void run() {
    while (true) {
      std::vector<HANDLE> handles{stop_, changed_};
      std::vector<Watched*> order;
      {
        // The raw pointers stay valid after the lock is released, because add() only appends and
        // this thread alone erases while it runs.
        std::lock_guard lock(mutex_);
        for (auto& w : watches_) {
          handles.push_back(w->overlapped.hEvent);
          order.push_back(w.get());
        }
      }
      // When several handles are signalled the lowest index is reported, so a stop wins over
      // pending changes.
      DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0) return;
      if (woke == WAIT_OBJECT_0 + 1) continue;
      if (woke == WAIT_FAILED || woke < WAIT_OBJECT_0 + 2 || woke >= WAIT_OBJECT_0 + handles.size()) {
        callbacks_.on_error(system_error_text(::GetLastError()));
        return;
      }
      // Two events precede the watches, so watch k waits at index k + 2: a wake at index 3 is
      // order[1].
      Watched& watched = *order[woke - WAIT_OBJECT_0 - 2];
      DWORD bytes = 0;
      bool read = ::GetOverlappedResult(watched.handle, &watched.overlapped, &bytes, FALSE) != 0;
      if (read) deliver(watched, bytes);
      // A failed read starts no new one. The error code is taken first, before the calls below can
      // overwrite it.
      if (!read || !watched.start_read()) {
        // The folder went away or cannot be read any more: its watch ends.
        DWORD error = ::GetLastError();
        std::error_code ec;
        // Copied because the erase destroys `watched`, while the callback still needs the folder.
        fs::path folder = watched.folder;
        bool gone = !watched.only_name && !fs::exists(folder, ec);
        {
          std::lock_guard lock(mutex_);
          std::erase_if(watches_, [&](const auto& w) { return w.get() == &watched; });
        }
        // Called with mutex_ released, so a callback that adds a watch does not deadlock.
        if (gone && callbacks_.on_gone) {
          callbacks_.on_gone(folder);
        } else {
          callbacks_.on_error(system_error_text(error));
        }
      }
    }
  }

  DirectoryWatchCallbacks callbacks_;
  HANDLE stop_ = nullptr;
  HANDLE changed_ = nullptr;
  // Guards watches_, which add() fills from other threads while the reader lists and erases.
  std::mutex mutex_;
  std::vector<std::unique_ptr<Watched>> watches_;
  std::thread reader_;
};

}  // namespace

Result<std::unique_ptr<DirectoryWatch>> open_directory_watch(DirectoryWatchCallbacks callbacks) {
  auto watch = std::make_unique<WindowsDirectoryWatch>(std::move(callbacks));
  return std::unique_ptr<DirectoryWatch>(std::move(watch));
}

}  // namespace md::file_watcher
