/*
 * Runs the project check on temporary folders and compares both its result and the lines it sends
 * to the recording app. The check reports progress as it goes, so the lines show how far it came
 * before it failed.
 */
#include <gtest/gtest.h>

#include "lib/workspace/project_verification.h"
#include "workspace_support.h"

namespace md {
namespace {

using test::OutputLine;

// Both files are looked for before package.json is judged: with "{}" and no index.ts, the missing
// file is the error.
TEST(ProjectVerification, StepsAndFailures) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;  // empty: verified
    std::vector<std::string> lines;
  } cases[] = {
      {"good", {{"package.json", R"({"dependencies":{"@quellwork/core":"^1"}})"}, {"src/index.ts", ""}}, "",
       {"Verifying project...", "Project structure validated", "Project verified successfully!"}},
      {"no package.json", {{"src/index.ts", ""}}, "package.json not found", {"Verifying project..."}},
      {"no index.ts", {{"package.json", "{}"}}, "src/index.ts not found", {"Verifying project..."}},
      {"not the framework", {{"package.json", R"({"name":"x"})"}, {"src/index.ts", ""}},
       "Not a valid Zandor project", {"Verifying project...", "Project structure validated"}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& [name, content] : c.files) dir.write(name, content);
    auto app = std::make_shared<test::RecordingApp>();
    auto verified = verify_zandor_project(app, dir.path().string());
    EXPECT_EQ(verified ? "" : verified.error(), c.error) << c.name;
    // The whole list is compared in order, so an extra line after a failed step also fails the
    // test.
    std::vector<OutputLine> expected;
    for (const auto& line : c.lines) expected.push_back({line, "info"});
    EXPECT_EQ(test::cli_lines(*app), expected) << c.name;
  }
}

// Only existence is tested in the first steps, so two folders pass them and the failure comes from
// the dependency check.
TEST(ProjectVerification, AFolderNamedLikeTheFileCountsAsPresent) {
  test::TempDir dir;
  dir.mkdir("package.json");
  dir.mkdir("src/index.ts");
  auto app = std::make_shared<test::RecordingApp>();
  EXPECT_EQ(verify_zandor_project(app, dir.path().string()).error(), "Not a valid Zandor project");
}

}  // namespace
}  // namespace md
