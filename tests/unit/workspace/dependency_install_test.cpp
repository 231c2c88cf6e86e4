#include <gtest/gtest.h>

#include "support/dispatch_support.h"
#include "workspace_support.h"

namespace md {
namespace {

using test::OutputLine;

// A stand-in npm on a PATH that does not reach the machine's Node.js.
class StreamingInstall : public ::testing::Test {
 protected:
  void stub_npm(const std::string& body) { test::write_script(bin, "npm", body); }

  test::TempDir bin, project;
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  test::Backend backend;
};

TEST_F(StreamingInstall, LinesAndResult) {
  stub_npm(R"(echo "$PWD $*"; read line && echo "read: $line"
echo 'npm warn deprecated x' >&2; echo 'npm error code E1' >&2; echo 'npm WARN old' >&2
echo 'added 0 packages'
)");
  auto answer = backend.call("install_project_dependencies_streaming", {{"projectPath", project.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(test::cli_lines(*backend.app),
            (std::vector<OutputLine>{{"Installing dependencies...", "info"},
                                     {project.path().string() + " install", "stdout"},
                                     {"added 0 packages", "stdout"},  // standard input is empty
                                     {"npm warn deprecated x", "warn"},
                                     {"npm error code E1", "error"},
                                     {"npm WARN old", "stderr"},
                                     {"Dependencies installed successfully!", "info"}}));
}

TEST_F(StreamingInstall, Failures) {
  stub_npm("echo 'npm error 404' >&2; exit 1\n");
  auto failed = backend.call("install_project_dependencies_streaming", {{"projectPath", project.path().string()}});
  EXPECT_EQ(failed.text, "npm install failed");
  EXPECT_EQ(test::cli_lines(*backend.app),
            (std::vector<OutputLine>{{"Installing dependencies...", "info"}, {"npm error 404", "error"}}));

  auto missing = backend.call("install_project_dependencies_streaming",
                              {{"projectPath", (project / "missing").string()}});
  EXPECT_EQ(missing.text, "Failed to start npm install: No such file or directory");
  EXPECT_EQ(backend.call("install_project_dependencies_streaming", {{"projectPath", 1}}).text,
            "Invalid argument 'projectPath' for command 'install_project_dependencies_streaming': expected a "
            "string, found an integer");
}

TEST(VerifyCommand, AnswersTrue) {
  test::TempDir project;
  project.write("package.json", R"({"dependencies":{"@quellwork/core":"^1"}})");
  project.write("src/index.ts", "");
  test::Backend backend;
  auto answer = backend.call("verify_zandor_project", {{"projectPath", project.path().string()}});
  EXPECT_EQ(answer.text, "true");
  EXPECT_EQ(backend.call("verify_zandor_project", {{"projectPath", (project / "x").string()}}).text,
            "package.json not found");
}

}  // namespace
}  // namespace md
