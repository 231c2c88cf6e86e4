/*
 * Checks that a restart runs its hooks in order and starts the recorded program, and that a failed
 * start leaves this process running. The exit hook is replaced by one that only takes a note, so
 * the test process survives its own restart.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "shell/process_restart.h"
#include "support/test_support.h"

namespace md::shell {
namespace {

TEST(ProcessRestart, CleansUpReleasesTheLockThenStartsTheProgramAgain) {
  test::TempDir dir;
  std::mutex m;
  std::vector<std::string> steps;
  auto step = [&](const char* name) {
    // name is copied because the hook runs after step() has returned and its parameter is gone; m
    // and steps outlive the hooks and are held by reference.
    return [&, name] {
      std::lock_guard lock(m);
      steps.push_back(name);
    };
  };
  ProcessRestart restart;
  // The script prints each argument followed by "|", so "a b" must arrive as one argument. It
  // writes under another name and then renames, so "started" never appears half written to the
  // wait below. The relative names also show that the program starts in the recorded folder.
  restart.set_launch("/bin/sh", {"-c", "printf '%s|' \"$@\" > started.tmp && mv started.tmp started", "sh", "a b", "marrowdesk://x"},
                     dir.path().string());
  restart.set_cleanup(step("cleanup"));
  restart.set_instance_release(step("release"));
  restart.set_exit(step("exit"));
  ASSERT_TRUE(restart.restart());
  EXPECT_EQ(steps, (std::vector<std::string>{"cleanup", "release", "exit"}));
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(dir / "started"); }));
  EXPECT_EQ(test::read_file(dir / "started"), "a b|marrowdesk://x|");
}

TEST(ProcessRestart, AProgramThatCannotStartKeepsThisProcess) {
  bool exited = false;
  ProcessRestart restart;
  // Cleanup and release are left unset, so restart() must cope without them.
  restart.set_exit([&] { exited = true; });
  EXPECT_FALSE(restart.restart());  // no launch recorded
  restart.set_launch("/nonexistent/marrowdesk", {}, "/");
  auto restarted = restart.restart();
  ASSERT_FALSE(restarted);
  EXPECT_NE(restarted.error().find("Failed to restart"), std::string::npos);
  EXPECT_FALSE(exited);
}

}  // namespace
}  // namespace md::shell
