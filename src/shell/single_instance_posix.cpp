/*
 * Uses an abstract Unix socket to decide whether this process is the running instance. acquire()
 * tries to bind the name: success starts a thread that accepts later launches, while a name in use
 * makes this process send its launch to the holder as JSON and wait for "ok". A connection carries
 * one message each way, and each side ends its message by closing its sending direction. Both
 * sides check the peer's user before they exchange anything.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/folders.h"
#include "shell/single_instance.h"
#include "util/json.h"

namespace md::shell {
namespace {

// Checked after each read is appended, so a message can pass 1 MiB by at most one buffer before it
// is refused.
constexpr std::size_t kMaxMessage = 1 << 20;

// In the abstract namespace every byte within the length is part of the name, so the length covers
// just the leading NUL and the copied bytes. bind and connect must both use this length, or they
// would mean different names.
sockaddr_un address_for(const std::string& name, socklen_t* length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Abstract namespace: a leading NUL byte, released by the kernel when the owner ends.
  std::size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

// The kernel supplies these credentials, not the peer's message. A failed lookup counts as another
// user.
bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Also true when the peer has hung up; the recv that follows then reports the end or the error. A
// signal restarts the wait with the full timeout.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error return; otherwise SIGPIPE could end the process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer shuts its side down, within a limit of size and time.
bool read_message(int fd, std::string* out, int timeout_ms) {
  char buffer[4096];
  while (true) {
    if (!wait_readable(fd, timeout_ms)) return false;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The peer's end of sending is the only mark of a complete message, as no length is sent
    // ahead.
    if (n == 0) return true;
    out->append(buffer, static_cast<std::size_t>(n));
    if (out->size() > kMaxMessage) return false;
  }
}

// Owns the listening socket and the thread that serves it. The launch callback runs on that
// thread, so it must not call release(), which would join the thread from within itself.
class PosixSingleInstance : public SingleInstance {
 public:
  PosixSingleInstance(int listener, std::function<void(SecondLaunch)> on_launch)
      : listener_(listener), on_launch_(std::move(on_launch)) {
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~PosixSingleInstance() override { release(); }

  void release() override {
    std::lock_guard lock(release_mutex_);
    // A listener of -1 means already released, so the destructor can follow an explicit release().
    if (listener_ < 0) return;
    // Shutting the listener down wakes the accept loop, which then ends.
    ::shutdown(listener_, SHUT_RDWR);
    // Join before closing: the loop still uses the descriptor, and a closed number could be reused
    // for something else in the process.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    listener_ = -1;
  }

 private:
  void accept_loop() {
    while (true) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // An interrupted call or a client that gave up early must not end the service. Other
        // errors do, including the one that release() provokes by its shutdown.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      handle(fd);
      ::close(fd);
    }
  }

  void handle(int fd) {
    if (!peer_is_this_user(fd)) return;  // another user's process: not a launch of ours
    std::string message;
    int limit = static_cast<int>(settings().single_instance_handover.count());
    if (!read_message(fd, &message, limit)) return;
    auto parsed = read_json_strict(message);
    if (!parsed || !parsed->value.is_object()) return;
    const json& v = parsed->value;
    // Anything but {"args": [texts], "cwd": text} is dropped without an answer, which the sender
    // reports as a launch not acknowledged.
    if (!v.contains("args") || !v["args"].is_array() || !v.contains("cwd") || !v["cwd"].is_string()) return;
    SecondLaunch launch;
    for (const json& a : v["args"]) {
      if (!a.is_string()) return;
      launch.args.push_back(a.get<std::string>());
    }
    launch.cwd = v["cwd"].get<std::string>();
    // Acknowledge first: the sender ends as soon as it has the answer.
    write_all(fd, "ok");
    on_launch_(std::move(launch));
  }

  int listener_;
  std::function<void(SecondLaunch)> on_launch_;
  std::thread thread_;
  std::mutex release_mutex_;
};

// Hands this launch to the instance listening on the channel. Returns false when nobody of this
// user answered.
bool hand_over(const sockaddr_un& addr, socklen_t length, const SecondLaunch& launch, std::string* problem) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  // A failed connect leaves the problem text untouched, which tells acquire() that it may try to
  // bind again.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
    if (!peer_is_this_user(fd)) {
      *problem = "the single-instance channel is held by another user";
    } else {
      json message = {{"args", launch.args}, {"cwd", launch.cwd}};
      std::string answer;
      int limit = static_cast<int>(settings().single_instance_handover.count());
      // Shutting down the write side ends the message; without it the receiver would keep waiting
      // for more and never answer.
      ok = write_all(fd, to_json_text(message)) && ::shutdown(fd, SHUT_WR) == 0 &&
           read_message(fd, &answer, limit) && answer == "ok";
      if (!ok) *problem = "the running instance did not acknowledge the launch";
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string single_instance_channel_name(const std::string& identifier) {
  // One instance per user and data folder: studios with separate data folders share no state.
  auto data = platform::roaming_app_data_dir();
  // Each byte of the folder path is folded into the hash. Without a data folder the starting value
  // stays, so the suffix is cbf29ce484222325.
  std::uint64_t folder = 14695981039346656037ull;  // FNV-1a: the same name in every build
  for (unsigned char c : data ? data->string() : std::string()) folder = (folder ^ c) * 1099511628211ull;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(folder));
  return identifier + ".instance." + std::to_string(::getuid()) + "." + suffix;
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& identifier, const SecondLaunch& this_launch,
                                                        std::function<void(SecondLaunch)> on_launch, Outcome* outcome,
                                                        std::string* problem) {
  socklen_t length = 0;
  sockaddr_un addr = address_for(single_instance_channel_name(identifier), &length);
  // Each round tries to bind first and to hand over second. Three rounds without either leave the
  // process unguarded.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 && ::listen(fd, 16) == 0) {
      *outcome = Outcome::primary;
      // The object now owns the descriptor. The callback is moved only on this returning path, so
      // no later round can meet an emptied one.
      return std::make_unique<PosixSingleInstance>(fd, std::move(on_launch));
    }
    // Saved at once, because close may overwrite errno.
    int bind_error = errno;
    ::close(fd);
    if (bind_error != EADDRINUSE) {
      *problem = std::strerror(bind_error);
      break;
    }
    if (hand_over(addr, length, this_launch, problem)) {
      *outcome = Outcome::handed_over;
      return nullptr;
    }
    // A text here means that a holder was reached but the hand-over failed, so another round is
    // not tried. The caller must pass the string in empty, or the first failed hand-over ends the
    // loop.
    if (!problem->empty()) break;
    // The holder went away between our bind and connect: take the name over.
  }
  *outcome = Outcome::unguarded;
  return nullptr;
}

}  // namespace md::shell
