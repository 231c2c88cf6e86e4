#pragma once
// Process trees through /proc: who runs below whom, and ending a whole tree so that none of it
// can start a process that escapes.
#include <sys/types.h>

#include <optional>
#include <vector>

namespace md::platform::posix {

// A process as its start time names it: a pid that was reused names another process.
struct ProcessMark {
  pid_t pid = 0;
  unsigned long long start = 0;  // clock ticks after boot
};

// The mark of a live process (not a zombie), or nothing.
std::optional<ProcessMark> live_process(pid_t pid);

// The live processes below `root`, found by their parent links (a process that left its group
// or session is still found while its parent lives).
std::vector<ProcessMark> descendants_of(pid_t root);

// Stops every process of `roots` that still runs as marked, every live member of the process
// group `group`, and every live process below any of them, repeating until no new one appears
// and all are stopped; then kills them all. Answers how many were killed.
int end_process_tree(const std::vector<ProcessMark>& roots, std::optional<pid_t> group);

}  // namespace md::platform::posix
