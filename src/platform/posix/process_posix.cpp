/*
 * Starts child processes with posix_spawn and manages their pipes, exit status and termination.
 * spawn resolves the program, prepares pipes and signal state, and moves the parent's pipe ends
 * into a Child. From then on the pid is the shared resource: one mutex covers reaping and
 * signalling, because a pid may be reused as soon as its process has been reaped. Waiting
 * therefore happens without reaping, and the reaping itself is done under the lock. A Child
 * destroyed while its process still runs leaves the process alone and passes the reaping to a
 * background thread.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "posix_error.h"
#include "process_tree_posix.h"

extern char** environ;

namespace md::platform {
namespace {

// A read waits on the pipe and on a wake-up pipe of its own, which `cancel` writes to.
class FdReader : public PipeReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {
    // The wake-up pipe is non-blocking so that cancel cannot hang on a full pipe. If it cannot be
    // made, reads still work but cancel has no effect.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  }
  ~FdReader() override {
    close();
    for (int& end : wake_) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }
  // Returns 0 both at the end of the stream and after cancel. The wake-up byte is never consumed,
  // so a cancel stays in force: later reads still deliver data that is waiting, then return 0
  // instead of blocking.
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (fd_ < 0) return fail("Bad file descriptor");
    while (true) {
      pollfd entries[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int ready = ::poll(entries, wake_[0] >= 0 ? 2 : 1, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return fail(errno_text(errno));
      }
      // Any event on the data pipe goes first, including a hang-up, for which read then returns 0.
      if (entries[0].revents == 0) return std::size_t{0};  // cancelled, nothing left to read
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
  }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void cancel() override {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  }

 private:
  int fd_;
  int wake_[2] = {-1, -1};
};

// The parent's end of a child's input is non-blocking, so that a short write can be tried
// without waiting; `write_all` waits for room with poll.
class FdWriter : public PipeWriter {
 public:
  // Takes ownership of `fd`. Other status flags are kept by adding to the ones read.
  explicit FdWriter(int fd) : fd_(fd) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  ~FdWriter() override { close(); }
  // Returns once all bytes are in the pipe, which may take as long as the child takes to read. On
  // failure a first part may already have been written.
  Result<void> write_all(std::string_view bytes) override {
    if (fd_ < 0) return fail("Bad file descriptor");
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          // A full pipe is not an error here: wait until poll reports an event and try the rest
          // again.
          if (!wait_for_room()) return fail(errno_text(errno));
          continue;
        }
        return fail(errno_text(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  // Writes of at most PIPE_BUF bytes are atomic (all or nothing); longer ones take what fits.
  Result<std::size_t> write_available(std::string_view bytes) override {
    if (fd_ < 0) return fail("Bad file descriptor");
    std::size_t written = 0;
    while (written < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        // A full pipe ends the attempt with the count so far, which may be 0; the caller keeps the
        // remaining bytes.
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return fail(errno_text(errno));
      }
      written += static_cast<std::size_t>(n);
    }
    return written;
  }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  bool wait_for_room() {
    pollfd entry{fd_, POLLOUT, 0};
    while (true) {
      int ready = ::poll(&entry, 1, -1);
      if (ready > 0) return true;  // writable, or an error the next write reports
      if (ready < 0 && errno != EINTR) return false;
    }
  }
  int fd_;
};

// A process that ends by itself with 3 gives code 3; one ended by SIGKILL gives signal 9 and no
// code.
ExitStatus exit_status_from(int status) {
  ExitStatus out;
  if (WIFEXITED(status)) {
    out.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.signal = WTERMSIG(status);
  }
  return out;
}

// Closes both ends of the pipes made so far when a spawn fails half way.
struct FdGuard {
  std::vector<int> fds;
  ~FdGuard() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

// Returns the read end first, then the write end. Close-on-exec keeps both out of other children
// that are started meanwhile.
Result<std::pair<int, int>> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(errno_text(errno));
  return std::pair<int, int>{fds[0], fds[1]};
}

// Best effort: a user past the system's share of pipe memory keeps the default size.
void set_pipe_bytes(int fd, std::size_t bytes) {
#ifdef F_SETPIPE_SZ
  (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(bytes, INT_MAX)));
#else
  (void)fd;
  (void)bytes;
#endif
}

// Finds the program as the child's PATH would. An entry for PATH in `spec` wins even when it
// unsets the variable; with a cleared environment and no such entry nothing is searched, and a
// bare name fails with ENOENT.
Result<std::string> resolve_program(const ProcessSpec& spec) {
  if (spec.program.empty()) return fail(errno_text(ENOENT));
  if (spec.program.find('/') != std::string::npos) {
    std::filesystem::path p(spec.program);
    // Made absolute against the parent's folder, because the child may change to `cwd` before the
    // program is started.
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    return p.string();
  }
  std::string path_value;
  auto it = spec.env.find("PATH");
  if (it != spec.env.end()) {
    path_value = it->second.value_or("");
  } else if (!spec.clear_env) {
    path_value = get_env("PATH").value_or("");
  }
  auto found = search_path(spec.program, path_value);
  if (!found) return fail(errno_text(ENOENT));
  return found->string();
}

// Applies the changes in `spec` over the inherited variables, or over nothing with clear_env. An
// entry without a value removes the variable, while an empty value keeps it as "NAME=".
std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::map<std::string, std::string> vars;
  if (!spec.clear_env) vars = current_environment();
  for (const auto& [name, value] : spec.env) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

// What a Child owns. `mutex` guards `reaped`, `status` and `noted`, and is held while signals are
// sent to `pid`.
struct Child::State {
  pid_t pid = -1;
  std::unique_ptr<PipeWriter> in;
  std::unique_ptr<PipeReader> out;
  std::unique_ptr<PipeReader> err;
  // Set when the child leads a process group, whose id then equals `pid`.
  bool own_group = false;
  std::vector<posix::ProcessMark> noted;  // descendants seen by note_descendants
  std::mutex mutex;
  // Once true, `pid` must not be signalled or waited for again, as the number may belong to
  // another process.
  bool reaped = false;
  ExitStatus status;

  // Reaps the child when it has exited; `block` waits for that. Caller must not hold `mutex`.
  std::optional<ExitStatus> reap(bool block) {
    if (block) {
      // Wait without reaping so that kill() stays safe meanwhile, then reap under the lock.
      siginfo_t info{};
      while (true) {
        {
          std::lock_guard lock(mutex);
          if (reaped) return status;
        }
        int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        if (rc == 0 || errno != EINTR) break;
      }
    }
    std::lock_guard lock(mutex);
    if (reaped) return status;
    int raw = 0;
    pid_t rc;
    do {
      // WNOHANG keeps the lock brief: after a blocking wait the child has already ended, and
      // otherwise an immediate answer is wanted.
      rc = ::waitpid(pid, &raw, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == pid) {
      reaped = true;
      status = exit_status_from(raw);
      return status;
    }
    // The real status is lost in this case, so the default one is returned.
    if (rc < 0 && errno == ECHILD) {  // reaped elsewhere: treat as gone
      reaped = true;
      return status;
    }
    return std::nullopt;
  }
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

// The pipes are closed first, so a child that reads its input sees the end of it. A moved-from
// Child has no state and does nothing.
Child::~Child() {
  if (!state_) return;
  state_->in.reset();
  state_->out.reset();
  state_->err.reset();
  if (!state_->reap(false)) {
    pid_t pid = state_->pid;
    // Takes only the pid, because the state is destroyed along with this object. Without the
    // thread the ended child would remain a zombie.
    std::thread([pid] {
      int raw;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

// The accessors need a Child that has not been moved from. A pipe pointer is null for a stream
// that was not piped or has been taken; take_* passes on ownership, and destroying the result
// closes that end.
long Child::pid() const { return state_->pid; }
PipeWriter* Child::stdin_pipe() { return state_->in.get(); }
PipeReader* Child::stdout_pipe() { return state_->out.get(); }
PipeReader* Child::stderr_pipe() { return state_->err.get(); }
std::unique_ptr<PipeWriter> Child::take_stdin() { return std::move(state_->in); }
std::unique_ptr<PipeReader> Child::take_stdout() { return std::move(state_->out); }
std::unique_ptr<PipeReader> Child::take_stderr() { return std::move(state_->err); }

std::optional<ExitStatus> Child::try_wait() { return state_->reap(false); }

// Leaves the child's input open, so a child that reads until the end of input needs its writer
// closed first.
Result<ExitStatus> Child::wait() {
  auto status = state_->reap(true);
  if (!status) return fail(errno_text(ECHILD));
  return *status;
}

bool Child::has_exited() { return try_wait().has_value(); }

// Returns nullopt when the limit passes; the child is not ended. A zero or negative limit amounts
// to a check without waiting.
std::optional<ExitStatus> Child::wait_for(std::chrono::milliseconds limit) {
  if (auto done = try_wait()) return done;
  // A pidfd becomes readable when the process exits. Where it cannot be opened, the loop checks
  // every 10 ms instead.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state_->pid, 0));
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // One poll lasts at most 1000 ms, which also keeps a very long limit within int. A limit of
    // 2500 ms takes slices of about 1000, 1000 and 500.
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
    if (auto done = try_wait()) {
      if (pidfd >= 0) ::close(pidfd);
      return done;
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  // A last look, for a child that exited just as the time ran out.
  return try_wait();
}

// Holding the lock keeps the child from being reaped between the check and the signal, so the pid
// is still its own.
Result<void> Child::kill() {
  std::lock_guard lock(state_->mutex);
  if (state_->reaped) return fail(errno_text(ESRCH));
  if (::kill(state_->pid, SIGKILL) != 0) return fail(errno_text(errno));
  return {};
}

// Also works after the child itself has been reaped, through its noted descendants and its group.
// It fails with ESRCH only when nothing was ended.
Result<void> Child::kill_tree() {
  std::lock_guard lock(state_->mutex);
  std::vector<posix::ProcessMark> roots = state_->noted;
  if (!state_->reaped) {
    // Looked up only while the child is unreaped; later the same pid could be a stranger.
    if (auto self = posix::live_process(state_->pid)) roots.push_back(*self);
  }
  std::optional<pid_t> group;
  if (state_->own_group) group = state_->pid;  // the leader may be gone while its group lives on
  int ended = posix::end_process_tree(roots, group);
  // Members the last look missed (none can be started by a stopped one) end here.
  if (group && ::kill(-*group, SIGKILL) == 0) ++ended;
  if (!state_->reaped && ::kill(state_->pid, SIGKILL) == 0) ++ended;  // also a zombie: still ours
  if (ended == 0) return fail(errno_text(ESRCH));
  return {};
}

// Records descendants while the child is there to trace them from, so that kill_tree can reach
// them after it is gone. Once it has been reaped nothing more is added.
void Child::note_descendants() {
  std::lock_guard lock(state_->mutex);
  if (state_->reaped) return;
  for (const posix::ProcessMark& mark : posix::descendants_of(state_->pid)) {
    bool known = false;
    // The start value is compared along with the pid, so a new process under a reused pid is
    // recorded as another one.
    for (const auto& seen : state_->noted) known = known || (seen.pid == mark.pid && seen.start == mark.start);
    if (!known) state_->noted.push_back(mark);
  }
}

// Each early return is cleaned up by the guards, so a failed start leaves no descriptors open. On
// success the Child owns the parent's pipe ends.
Result<Child> spawn(const ProcessSpec& spec) {
  auto program = resolve_program(spec);
  if (!program) return program.failure();

  FdGuard parent_ends;  // closed on failure; released into the child record on success
  FdGuard child_ends;   // always closed in the parent after the spawn
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  struct ActionsGuard {
    posix_spawn_file_actions_t* a;
    ~ActionsGuard() { posix_spawn_file_actions_destroy(a); }
  } actions_guard{&actions};

  int parent_fd[3] = {-1, -1, -1};
  StdioMode modes[3] = {spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
  for (int stream = 0; stream < 3; ++stream) {
    switch (modes[stream]) {
      case StdioMode::inherit:
        break;
      case StdioMode::null:
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case StdioMode::pipe: {
        auto pipe = make_pipe();
        if (!pipe) return pipe.failure();
        auto [read_end, write_end] = *pipe;
        // Input flows towards the child and output away from it, so for stream 0 the child gets
        // the read end, for 1 and 2 the write end.
        int child_end = stream == 0 ? read_end : write_end;
        int parent_end = stream == 0 ? write_end : read_end;
        // Only input and output are resized; the error pipe keeps its default size.
        if (spec.pipe_bytes > 0 && stream < 2) set_pipe_bytes(parent_end, spec.pipe_bytes);
        child_ends.fds.push_back(child_end);
        parent_ends.fds.push_back(parent_end);
        parent_fd[stream] = parent_end;
        // dup2 clears close-on-exec on the copy.
        posix_spawn_file_actions_adddup2(&actions, child_end, stream);
        break;
      }
    }
  }
  if (spec.cwd) {
    posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  struct AttrGuard {
    posix_spawnattr_t* a;
    ~AttrGuard() { posix_spawnattr_destroy(a); }
  } attr_guard{&attr};
  // Ignored signals and the signal mask would pass through to the new program. After
  // ignore_broken_pipe_signal, for example, the child would start with SIGPIPE ignored.
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.new_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group named after the child's own pid, which kill_tree relies on.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> argv_text;
  // The child sees the name as it was given, while the resolved path is what gets started.
  argv_text.push_back(spec.program);
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `argv_text`, which must not change until posix_spawn
  // returns; the same holds for `env_text`.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(spec);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), envp.data());
  // posix_spawn returns the error number itself, so errno is not read here.
  if (rc != 0) return fail(errno_text(rc));

  auto state = std::make_unique<Child::State>();
  state->pid = pid;
  state->own_group = spec.new_process_group;
  if (parent_fd[0] >= 0) state->in = std::make_unique<FdWriter>(parent_fd[0]);
  if (parent_fd[1] >= 0) state->out = std::make_unique<FdReader>(parent_fd[1]);
  if (parent_fd[2] >= 0) state->err = std::make_unique<FdReader>(parent_fd[2]);
  // The pipe objects own these descriptors now; without this the guard would close them as spawn
  // returns.
  parent_ends.fds.clear();
  return Child(std::move(state));
}

// Success means that the program was started; how it ends is not reported.
Result<void> spawn_detached(const ProcessSpec& spec) {
  auto child = spawn(spec);
  if (!child) return child.failure();
  return {};  // the child's destructor hands it to a background reaper
}

// Applies to the whole process: a write to a pipe whose reader is gone then fails with EPIPE,
// which FdWriter returns as a failure, instead of ending the process.
void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace md::platform
