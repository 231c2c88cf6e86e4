/*
 * Puts npx.cmd and npx.exe side by side in a temporary folder, checks which one the lookup picks,
 * and starts the result through spawn. The batch file forwards its arguments to a child program
 * whose output is parsed as JSON, so the arguments can be compared after their trip through
 * cmd.exe.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/program_lookup.h"
#include "platform/windows/win32.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

TEST(WindowsProgramLookup, FindsNpxCmdBeforeNpxExeAndRunsIt) {
  test::TempDir dir;
  std::string child = win32::from_wide(win32::executable_folder()) + "\\md_test_child.exe";
  std::filesystem::copy_file(path_from_text(child), dir / "npx.exe");
  dir.write("npx.cmd", "@\"" + child + "\" args %*\r\n");
  std::string folder = path_text(dir.path());

  EXPECT_EQ(find_program("npx", {folder}), folder + "\\npx.cmd");
  {
    // The doubled and the trailing semicolon leave empty entries in PATH, and the lookup has to
    // get past them.
    test::ScopedEnv path("PATH", "C:\\no-such-folder;;" + folder + ";");
    EXPECT_EQ(find_program("npx", {}), folder + "\\npx.cmd");
  }

  // What the lookup finds starts as it is: the batch file through cmd.exe.
  ProcessSpec spec;
  spec.program = *find_program("npx", {folder});
  spec.args = {"tsx", "src/index.ts", "a & b"};
  spec.stdin_mode = StdioMode::null;
  spec.stdout_mode = StdioMode::pipe;
  spec.no_console_window = true;
  auto npx = spawn(spec);
  ASSERT_TRUE(npx.ok()) << npx.error();
  // Read to the end before waiting: a child stuck on a full pipe would not exit.
  std::string out = test::read_all(npx->stdout_pipe());
  EXPECT_TRUE(npx->wait()->success());
  EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::array({"tsx", "src/index.ts", "a & b"}));

  // With the batch file gone the same call yields npx.exe, so npx.cmd had won by order.
  std::filesystem::remove(dir / "npx.cmd");
  EXPECT_EQ(find_program("npx", {folder}), folder + "\\npx.exe");
}

}  // namespace
}  // namespace md::platform
