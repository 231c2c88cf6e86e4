/*
 * Tests the commands that install a project's dependencies, with streamed lines or with progress
 * events, and the one that verifies a project. Most cases put a scripted npm or a made-up machine
 * in place of the real tools, so that success, a failing npm and a missing Node.js can each be
 * produced at will; one runs the real npm offline. Commands go through a backend, whose recording
 * application holds the events. The environment has to be prepared before the backend is created
 * and the command called.
 */
#include <gtest/gtest.h>

#include "support/dispatch_support.h"
#include "toolchain_machine.h"
#include "workspace_support.h"

namespace md {
namespace {

using test::OutputLine;

// A stand-in npm on a PATH that does not reach the machine's Node.js.
class StreamingInstall : public ::testing::Test {
 protected:
  void stub_npm(const std::string& body) { test::write_script(bin, "npm", body); }

  // The order of these members matters: PATH is built from bin, so bin comes first, and the
  // backend comes last so that it is created with the changed PATH. Destruction runs the other way
  // and restores PATH before the folder is deleted.
  test::TempDir bin, project;
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  test::Backend backend;
};

TEST_F(StreamingInstall, LinesAndResult) {
  // The script reports its working folder and arguments, which shows that npm runs inside the
  // project with just "install". It would print a "read:" line if it got any input.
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
  // The exit status decides the result: the error line is still streamed, but no success line
  // follows it.
  stub_npm("echo 'npm error 404' >&2; exit 1\n");
  auto failed = backend.call("install_project_dependencies_streaming", {{"projectPath", project.path().string()}});
  EXPECT_EQ(failed.text, "npm install failed");
  EXPECT_EQ(test::cli_lines(*backend.app),
            (std::vector<OutputLine>{{"Installing dependencies...", "info"}, {"npm error 404", "error"}}));

  // The folder does not exist, so npm cannot be started in it, which gives a different message
  // from an npm that ran and failed.
  auto missing = backend.call("install_project_dependencies_streaming",
                              {{"projectPath", (project / "missing").string()}});
  EXPECT_EQ(missing.text, "Failed to start npm install: No such file or directory");
  EXPECT_EQ(backend.call("install_project_dependencies_streaming", {{"projectPath", 1}}).text,
            "Invalid argument 'projectPath' for command 'install_project_dependencies_streaming': expected a "
            "string, found an integer");
}

TEST(VerifyCommand, AnswersTrue) {
  test::TempDir project;
  // The first call passes with a manifest and a source file in place; the second names a folder
  // that does not exist and gets the message for a missing manifest.
  project.write("package.json", R"({"dependencies":{"@quellwork/core":"^1"}})");
  project.write("src/index.ts", "");
  test::Backend backend;
  auto answer = backend.call("verify_zandor_project", {{"projectPath", project.path().string()}});
  EXPECT_EQ(answer.text, "true");
  EXPECT_EQ(backend.call("verify_zandor_project", {{"projectPath", (project / "x").string()}}).text,
            "package.json not found");
}

struct Progress {
  double progress;
  std::string message;
  bool operator==(const Progress&) const = default;
};
// GoogleTest uses this to print readable values when a comparison of progress lists fails.
std::ostream& operator<<(std::ostream& out, const Progress& p) { return out << p.progress << " " << p.message; }

// Returns the progress events in the order they were emitted, checking on the way that each
// belongs to the "install" stage.
std::vector<Progress> install_progress(const test::RecordingApp& app) {
  std::vector<Progress> out;
  for (const auto& text : test::progress_events(app, "npm-install-progress")) {
    json p = json::parse(text);
    EXPECT_EQ(p["stage"], "install");
    out.push_back({p["progress"].get<double>(), p["message"].get<std::string>()});
  }
  return out;
}

TEST(PlainInstall, WithThisMachinesNpmOffline) {
  test::TempDir project, cache;
  project.write("package.json", R"({"name":"fixture","version":"1.0.0","private":true})");
  // The manifest has no dependencies, so npm has nothing to fetch and can succeed offline. The
  // temporary cache keeps the run independent of the user's own, and the other settings turn off
  // steps that would use the network or add output.
  test::ScopedEnv offline("npm_config_offline", "true"), npm_cache("npm_config_cache", cache.path().string()),
      audit("npm_config_audit", "false"), fund("npm_config_fund", "false"),
      notifier("npm_config_update_notifier", "false");
  test::Backend backend;
  auto answer = backend.call("install_project_dependencies", {{"path", project.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  // The answer is JSON text, so a string result carries its quotes; the error messages in the
  // other tests are plain text.
  EXPECT_EQ(answer.text, "\"Dependencies installed successfully\"");
  EXPECT_EQ(install_progress(*backend.app), (std::vector<Progress>{{0, "Starting npm install..."},
                                                                   {10, "Running npm install..."},
                                                                   {100, "Dependencies installed successfully!"}}));
  EXPECT_TRUE(std::filesystem::exists(project / "package-lock.json"));
}

TEST(PlainInstall, Failures) {
  test::TempDir project;
  project.write("package.json", "{}");
  // A file exists as a path but cannot contain a package.json, so it passes the first check and
  // fails the second.
  auto file = project.write("notes.txt", "");
  {
    test::Backend backend;
    EXPECT_EQ(backend.call("install_project_dependencies", {{"path", file.string()}}).text,
              "No package.json found in project");
    EXPECT_EQ(backend.call("install_project_dependencies", {{"path", (project / "missing").string()}}).text,
              "Project path does not exist");
    // Both path checks come before the first progress event, so a refused path leaves no trace in
    // the progress display.
    EXPECT_TRUE(install_progress(*backend.app).empty());
  }
  {
    test::Machine machine;  // no Node.js at all
    test::Backend backend;
    EXPECT_EQ(backend.call("install_project_dependencies", {{"path", project.path().string()}}).text,
              "Node.js is not installed. Please install Node.js first.");
    // The event at 0 is sent before Node.js is looked for, and the one at 10 only after it is
    // found.
    EXPECT_EQ(install_progress(*backend.app), (std::vector<Progress>{{0, "Starting npm install..."}}));
  }
  {
    test::Machine machine;
    machine.system_node();
    // The script answers the version query normally, so npm counts as present and only the install
    // itself fails. Its error output, including the final line break, goes into both the answer
    // and the last event, which is sent at 100 even on failure.
    machine.tool("bin/npm", "[ \"$1\" = --version ] && { echo 10.2.0; exit 0; }\nprintf 'npm error E404\\n' >&2; exit 1\n");
    test::Backend backend;
    auto failed = backend.call("install_project_dependencies", {{"path", project.path().string()}});
    EXPECT_EQ(failed.text, "npm install failed: npm error E404\n");
    EXPECT_EQ(install_progress(*backend.app).back(), (Progress{100, "npm install failed: npm error E404\n"}));
  }
  {
    test::Machine machine;  // the private copy without npm
    machine.private_copy("dist", "echo v20.11.0\n", false);
    test::Backend backend;
    EXPECT_EQ(backend.call("install_project_dependencies", {{"path", project.path().string()}}).text,
              "Cached Node.js not found");
    EXPECT_EQ(install_progress(*backend.app).size(), 1u);
  }
}

TEST(PlainInstall, PrivateCopyRunsItsNpmWithItsFolderFirstInPath) {
  test::Machine machine;
  machine.private_copy("dist", "echo v20.11.0\n", false);
  // The script writes to npm.args in the machine's root, which is read back below. It uses only
  // shell built-ins, because PATH holds no folder with system tools.
  machine.tool("local/Marrowdesk/node/dist/npm",
               machine.at("[ \"$1\" = --version ] && { echo 10.2.4; exit 0; }\necho \"$PWD $* $PATH\" > @npm.args\n"));
  // With an empty PATH the private folder is put in front of nothing, which is why the expected
  // text ends in a colon.
  machine.set_env("PATH", "");
  test::TempDir project;
  project.write("package.json", "{}");
  test::Backend backend;
  auto answer = backend.call("install_project_dependencies", {{"path", project.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(test::read_file(machine.root / "npm.args"),
            project.path().string() + " install " + machine.private_dir().string() + "/dist:\n");
}

}  // namespace
}  // namespace md
