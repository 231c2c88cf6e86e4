#include "process_tree_posix.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace md::platform::posix {
namespace {

struct ProcessStat {
  ProcessMark mark;
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
};

// One line of /proc/<pid>/stat: "pid (name) state ppid pgrp ... starttime(22nd) ...". The name
// may hold blanks and parentheses, so the fields are read after its last ')'.
std::optional<ProcessStat> read_stat(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "re");
  if (!file) return std::nullopt;
  char line[1024];
  size_t n = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[n] = '\0';
  std::string text(line, n);
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  ProcessStat stat;
  stat.mark.pid = pid;
  stat.state = text[close + 2];
  const char* cursor = text.c_str() + close + 3;
  // Fields after the state: ppid (4th), pgrp (5th), ... starttime (22nd).
  for (int field = 4; field <= 22 && *cursor; ++field) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(cursor, &end, 10);
    if (end == cursor) return std::nullopt;
    if (field == 4) stat.parent = static_cast<pid_t>(value);
    if (field == 5) stat.group = static_cast<pid_t>(value);
    if (field == 22) stat.mark.start = value;
    cursor = end;
  }
  return stat;
}

bool is_dead(char state) { return state == 'Z' || state == 'X' || state == 'x'; }
bool is_stopped(char state) { return state == 'T' || state == 't'; }

std::vector<ProcessStat> all_processes() {
  std::vector<ProcessStat> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (auto stat = read_stat(static_cast<pid_t>(pid)); stat && !is_dead(stat->state)) out.push_back(*stat);
  }
  ::closedir(proc);
  return out;
}

// The processes being ended, each held by a descriptor of its own where the system has them,
// so that a signal never reaches a process that took over a pid meanwhile.
class HeldProcesses {
 public:
  ~HeldProcesses() {
    for (auto& [pid, fd] : held_) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool holds(pid_t pid) const { return held_.count(pid) != 0; }
  int size() const { return static_cast<int>(held_.size()); }

  // Holds and stops the process when it still runs as marked.
  bool stop(const ProcessMark& mark) {
    if (holds(mark.pid)) return false;
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, mark.pid, 0));
    auto now = read_stat(mark.pid);
    if (!now || now->mark.start != mark.start || is_dead(now->state)) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    held_[mark.pid] = fd;
    send(mark.pid, fd, SIGSTOP);
    return true;
  }

  // Waits a short while for every held process to be stopped (or gone).
  void wait_until_stopped() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (auto& [pid, fd] : held_) {
      while (std::chrono::steady_clock::now() < deadline) {
        auto stat = read_stat(pid);
        if (!stat || is_stopped(stat->state) || is_dead(stat->state)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  void kill_all() const {
    for (auto& [pid, fd] : held_) send(pid, fd, SIGKILL);
  }

 private:
  static void send(pid_t pid, int fd, int signal) {
    if (fd >= 0) {
      (void)::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
    } else {
      (void)::kill(pid, signal);
    }
  }

  std::map<pid_t, int> held_;
};

}  // namespace

std::optional<ProcessMark> live_process(pid_t pid) {
  auto stat = read_stat(pid);
  if (!stat || is_dead(stat->state)) return std::nullopt;
  return stat->mark;
}

std::vector<ProcessMark> descendants_of(pid_t root) {
  std::vector<ProcessStat> all = all_processes();
  std::vector<ProcessMark> found;
  std::vector<pid_t> parents = {root};
  for (std::size_t i = 0; i < parents.size(); ++i) {
    for (const ProcessStat& p : all) {
      if (p.parent != parents[i] || p.mark.pid == root) continue;
      found.push_back(p.mark);
      parents.push_back(p.mark.pid);
    }
  }
  return found;
}

int end_process_tree(const std::vector<ProcessMark>& roots, std::optional<pid_t> group) {
  HeldProcesses held;
  for (const ProcessMark& root : roots) held.stop(root);
  // Each round takes in what the stopped ones started before they stopped.
  for (int round = 0; round < 64; ++round) {
    held.wait_until_stopped();
    bool added = false;
    for (const ProcessStat& p : all_processes()) {
      bool below = held.holds(p.parent) || (group && p.group == *group);
      if (below && held.stop(p.mark)) added = true;
    }
    if (!added) break;
  }
  held.kill_all();
  return held.size();
}

}  // namespace md::platform::posix
