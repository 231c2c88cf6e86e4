#pragma once
// Child processes with piped standard streams, working folder, environment and process groups.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace md::platform {

enum class StdioMode { inherit, null, pipe };

// Windows creation flag for a child without a console window.
inline constexpr unsigned long kCreateNoWindow = 0x08000000;

struct ProcessSpec {
  // A name without a folder part is searched in the child's PATH (the PATH given in `env`, else
  // the backend's own); a path is used as it is, relative paths against the backend's folder.
  std::string program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // Changes to the inherited environment: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> env;
  bool clear_env = false;
  StdioMode stdin_mode = StdioMode::inherit;
  StdioMode stdout_mode = StdioMode::inherit;
  StdioMode stderr_mode = StdioMode::inherit;
  bool no_console_window = false;  // CREATE_NO_WINDOW on Windows; nothing elsewhere
  // Bytes asked for the buffers of the child's input and output pipes, so that a long message
  // crosses in one write; 0 keeps the system's size. Where the system refuses, its size stays.
  std::size_t pipe_bytes = 0;
  // A child whose whole tree is ended by kill_tree: on Linux it leads a process group of its own;
  // on Windows it and what it starts live in a job object that ends when the record goes.
  bool new_process_group = false;
};

class PipeReader {
 public:
  virtual ~PipeReader() = default;
  // Reads up to `size` bytes; 0 means the other end is closed.
  virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;
  virtual void close() = 0;
  // Safe from any thread while another reads: from now on reads answer what the pipe already
  // holds without waiting, then 0, even while some other process still holds the write end.
  virtual void cancel() {}
};

class PipeWriter {
 public:
  virtual ~PipeWriter() = default;
  virtual Result<void> write_all(std::string_view bytes) = 0;
  // Writes as much of `bytes` as the pipe takes now, without waiting, and answers how much: 0
  // when the pipe is full (or this pipe cannot write without waiting). Not while another thread
  // writes to this pipe.
  virtual Result<std::size_t> write_available(std::string_view bytes) {
    (void)bytes;
    return std::size_t{0};
  }
  virtual void close() = 0;
};

struct ExitStatus {
  std::optional<int> code;  // absent when ended by a signal
  int signal = 0;
  bool success() const { return code && *code == 0; }
};

class Child {
 public:
  struct State;
  explicit Child(std::unique_ptr<State> state);
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  ~Child();  // closes the pipes; a child not yet waited for is reaped in the background

  long pid() const;

  // The parent's ends of the pipes, while not taken.
  PipeWriter* stdin_pipe();
  PipeReader* stdout_pipe();
  PipeReader* stderr_pipe();
  std::unique_ptr<PipeWriter> take_stdin();
  std::unique_ptr<PipeReader> take_stdout();
  std::unique_ptr<PipeReader> take_stderr();

  // Safe to call from several threads; the process id is never signalled after it was reaped.
  std::optional<ExitStatus> try_wait();
  Result<ExitStatus> wait();
  std::optional<ExitStatus> wait_for(std::chrono::milliseconds limit);
  bool has_exited();

  Result<void> kill();       // the process itself (exit code 1 on Windows)
  // The process and everything it started. Linux: its process group and every process below it
  // or below one noted by note_descendants, all stopped before any is killed so that none can
  // start another meanwhile. Windows: `taskkill /F /T /PID`, waited for, then its job object
  // (when it has one) and the process itself (exit code 1).
  Result<void> kill_tree();
  // Linux: remembers the processes that run below the child now, so that kill_tree still finds
  // them after the child (or a process between) has ended and they were adopted elsewhere. A
  // process started below them after this call is found only while its parent lives. Windows:
  // nothing (the job object holds them).
  void note_descendants();

 private:
  std::unique_ptr<State> state_;
};

Result<Child> spawn(const ProcessSpec& spec);

// Starts a program that is left to run on its own (editors, file managers, URL handlers);
// it is reaped when it ends.
Result<void> spawn_detached(const ProcessSpec& spec);

// The backend ignores SIGPIPE so that a closed pipe is an error, not a crash.
void ignore_broken_pipe_signal();

}  // namespace md::platform
