#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

ProcessSpec shell_spec(const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  spec.stdout_mode = StdioMode::pipe;
  return spec;
}

TEST(Process, PipesCarryInputAndOutput) {
  ProcessSpec spec;
  spec.program = "cat";
  spec.stdin_mode = StdioMode::pipe;
  spec.stdout_mode = StdioMode::pipe;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  ASSERT_TRUE(child->stdin_pipe()->write_all("hello\nworld\n").ok());
  child->stdin_pipe()->close();
  EXPECT_EQ(test::read_all(child->stdout_pipe()), "hello\nworld\n");
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->success());
}

// A write tried without waiting takes what the pipe holds room for and says how much; a short
// one is all or nothing, a full pipe takes nothing, and write_all then waits for room. Nothing is
// lost or doubled.
TEST(Process, WriteAvailableNeverBlocksAndWritesWhatFits) {
  ProcessSpec spec;
  spec.program = "cat";  // blocks once its unread output fills, so its input fills too
  spec.stdin_mode = StdioMode::pipe;
  spec.stdout_mode = StdioMode::pipe;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  test::expect_write_available_fills_and_keeps_order(*child->stdin_pipe(), *child->stdout_pipe());
  ASSERT_TRUE(child->wait().ok());
}

// Pipes asked for a larger buffer take that much before a writer has to wait: a child that is
// not read holds a mebibyte in its input pipe (the system's default is 64 KiB).
TEST(Process, PipesTakeTheBufferSizeAskedFor) {
  ProcessSpec spec;
  spec.program = "cat";
  spec.stdin_mode = StdioMode::pipe;
  spec.stdout_mode = StdioMode::pipe;
  spec.pipe_bytes = 1024 * 1024;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  const std::string bytes(4 * 1024 * 1024, 'p');
  auto taken = child->stdin_pipe()->write_available(bytes);
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_GE(*taken, spec.pipe_bytes);
  std::thread rest([&] {
    EXPECT_TRUE(child->stdin_pipe()->write_all(std::string_view(bytes).substr(*taken)).ok());
    child->stdin_pipe()->close();
  });
  EXPECT_EQ(test::read_all(child->stdout_pipe()), bytes);
  rest.join();
  EXPECT_TRUE(child->wait()->success());
}

TEST(Process, WorkingFolderEnvironmentAndChildPath) {
  test::TempDir dir;
  auto tool = dir.write("bin/only-here", "#!/bin/sh\necho \"$PWD $GREETING ${REMOVED-unset}\"\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  test::ScopedEnv removed("REMOVED", "present");
  ProcessSpec spec;
  spec.program = "only-here";  // found only through the child's own PATH
  spec.cwd = dir.path();
  spec.env = {{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}, {"GREETING", "hi"}, {"REMOVED", std::nullopt}};
  spec.stdout_mode = StdioMode::pipe;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(test::read_all(child->stdout_pipe()), dir.path().string() + " hi unset\n");
  EXPECT_TRUE(child->wait()->success());
}

TEST(Process, StartFailuresCarryTheSystemText) {
  ProcessSpec missing;
  missing.program = "no-such-program-anywhere";
  auto a = spawn(missing);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error(), "No such file or directory");

  ProcessSpec bad_cwd = shell_spec("true");
  bad_cwd.cwd = "/no/such/folder";
  auto b = spawn(bad_cwd);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "No such file or directory");
}

TEST(Process, PipesAreNotInheritedByOtherChildren) {
  // A second child must not hold the first child's stdin open, or the first never sees EOF.
  ProcessSpec first;
  first.program = "cat";
  first.stdin_mode = StdioMode::pipe;
  first.stdout_mode = StdioMode::pipe;
  auto cat = spawn(first);
  ASSERT_TRUE(cat.ok());
  auto sleeper = spawn(shell_spec("exec sleep 30"));
  ASSERT_TRUE(sleeper.ok());
  cat->stdin_pipe()->close();
  EXPECT_TRUE(cat->wait_for(test::scaled(std::chrono::seconds(10))).has_value());
  EXPECT_TRUE(sleeper->kill().ok());
  EXPECT_TRUE(sleeper->wait().ok());
}

TEST(Process, ChildrenGetDefaultSignalsEvenThoughTheBackendIgnoresSigpipe) {
  ignore_broken_pipe_signal();
  ProcessSpec spec;
  spec.program = "grep";
  spec.args = {"SigIgn", "/proc/self/status"};
  spec.stdout_mode = StdioMode::pipe;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok());
  std::string line = test::read_all(child->stdout_pipe());  // "SigIgn:\t<hex mask>\n"
  unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST(Process, KillTreeEndsTheGroupAndWaitForHasADeadline) {
  test::TempDir dir;
  ProcessSpec spec = shell_spec("sleep 60 & echo $!; wait");
  spec.new_process_group = true;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok());
  char buffer[64];
  auto n = child->stdout_pipe()->read(buffer, sizeof buffer);
  ASSERT_TRUE(n.ok());
  pid_t grandchild = std::stoi(std::string(buffer, *n));
  EXPECT_FALSE(child->wait_for(std::chrono::milliseconds(50)).has_value());
  ASSERT_TRUE(child->kill_tree().ok());
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_TRUE(test::wait_until([&] { return ::kill(grandchild, 0) != 0; }));
  EXPECT_FALSE(child->kill().ok());  // reaped: never signalled again
}

// A process that calls setsid() leaves the group: kill_tree finds it by its parent while the
// parent lives, and by the note taken before the parent ended and it was adopted elsewhere.
TEST(Process, KillTreeEndsWhatLeftTheGroup) {
  struct Case {
    const char* name;
    const char* script;  // prints the pid of a process in a session of its own
    bool parent_exits;
  } cases[] = {
      {"below a live parent", "setsid sh -c 'sleep 60 & wait' & echo $!; read line; wait", false},
      {"adopted after its parent ended", "setsid sleep 60 & echo $!; read line", true},
  };
  for (const auto& c : cases) {
    ProcessSpec spec = shell_spec(c.script);
    spec.stdin_mode = StdioMode::pipe;
    spec.new_process_group = true;
    auto child = spawn(spec);
    ASSERT_TRUE(child.ok()) << c.name;
    std::string line;
    char ch;
    while (line.find('\n') == std::string::npos) {
      auto n = child->stdout_pipe()->read(&ch, 1);
      ASSERT_TRUE(n.ok() && *n == 1) << c.name;
      line += ch;
    }
    pid_t away = std::stoi(line);
    ASSERT_TRUE(test::wait_until([&] { return ::getsid(away) == away; })) << c.name;
    std::vector<pid_t> below_away;  // the first case's sleep, started by the session leader
    ASSERT_TRUE(test::wait_until([&] {
      below_away.clear();
      std::ifstream children("/proc/" + std::to_string(away) + "/task/" + std::to_string(away) + "/children");
      for (pid_t pid; children >> pid;) below_away.push_back(pid);
      return c.parent_exits || !below_away.empty();
    })) << c.name;

    child->note_descendants();
    if (c.parent_exits) {
      child->stdin_pipe()->close();
      ASSERT_TRUE(child->wait().ok()) << c.name;
    }
    EXPECT_TRUE(child->kill_tree().ok()) << c.name;
    (void)child->wait();
    EXPECT_TRUE(test::wait_until([&] { return ::kill(away, 0) != 0; })) << c.name;
    for (pid_t pid : below_away) EXPECT_TRUE(test::wait_until([&] { return ::kill(pid, 0) != 0; })) << c.name;
  }
}

TEST(Process, SearchPathSkipsEmptyPieces) {
  EXPECT_EQ(split_path_list("a::b:"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(search_path("sh", "").has_value());
  EXPECT_EQ(search_path("sh", ":/bin:")->string(), "/bin/sh");
}

}  // namespace
}  // namespace md::platform
