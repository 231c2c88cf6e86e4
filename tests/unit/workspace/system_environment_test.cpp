/*
 * Tests the tool report, the search for editors and the opening of a project in one. Most tests
 * build a machine of stub scripts first, then send commands through a backend and compare the JSON
 * or error text that comes back. One test uses the real node and npm instead, and one checks the
 * Windows candidate paths without any stubs. The zombie count at the top serves the opening test,
 * which starts programs that outlive the call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "lib/workspace/child_run.h"
#include "lib/workspace/editors.h"
#include "support/dispatch_support.h"
#include "toolchain_machine.h"
#include "util/text.h"

namespace md {
namespace {

// Children of this process that have ended but were not reaped.
int zombie_children() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string stat = test::read_file(entry.path() / "stat");
    // The program name stands in parentheses and may itself hold spaces or ")", so the fields are
    // read after the last one. For "42 (a) b) Z 7" that gives state Z and parent 7.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid() && state == 'Z') {
      ++count;
    }
  }
  return count;
}

// A missing editor changes only the overall text, while a missing npm also turns critical_tools_ok
// false.
TEST(SystemEnvironment, Verdicts) {
  struct Case {
    const char* name;
    bool npm;
    const char* editor;  // a folder/program below ProgramFiles, or nothing
    std::string overall;
    bool critical_ok;
  } cases[] = {
      {"tools and an editor", true, "cursor/cursor", "Ready to create projects", true},
      {"tools and no editor", true, nullptr, "Core tools ready, but no IDE detected", true},
      {"node without npm", false, "code/code", "Missing critical dependencies", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Machine machine;
    machine.system_node();
    if (c.npm) machine.system_npm();
    machine.tool("bin/python3", "echo 'Python 3.11.2'\n");
    // uv exists only under its .exe name here, and its version must be the first output line with
    // the outer spaces removed: "uv 0.4.0".
    machine.tool("bin/uv.exe", "echo '  uv 0.4.0  '; echo second line\n");
    machine.set_env("ProgramFiles", machine.at("@programs"));
    if (c.editor) machine.tool(std::string("programs/") + c.editor, "exit 0\n");

    test::Backend backend;
    auto answer = backend.call("check_system_environment");
    ASSERT_TRUE(answer.ok);
    json r = answer.value();
    // Searching backwards from position 0 can match only at the start, so this raw text comparison
    // also fixes nodejs as the first entry and the order of its keys.
    EXPECT_EQ(answer.text.rfind(R"({"nodejs":{"name":"Node.js","installed":true,"version":"v20.1.0","path":"node","critical":true},)", 0), 0u)
        << answer.text;
    EXPECT_EQ(r["npm"], json({{"name", "npm"}, {"installed", c.npm}, {"version", c.npm ? json("10.2.0") : json(nullptr)},
                              {"path", nullptr}, {"critical", true}}));
    // The machine has no npx stub, yet npx is expected as installed in each case; its version is
    // the one npm printed, or null without npm.
    EXPECT_EQ(r["npx"], json({{"name", "npx"}, {"installed", true}, {"version", c.npm ? json("10.2.0") : json(nullptr)},
                              {"path", nullptr}, {"critical", true}}));
    EXPECT_EQ(r["python3"], json({{"name", "Python3"}, {"installed", true}, {"version", "Python 3.11.2"},
                                  {"path", "python3"}, {"critical", false}}));
    EXPECT_EQ(r["uv"], json({{"name", "uv"}, {"installed", true}, {"version", "uv 0.4.0"},
                             {"path", machine.at("@bin/uv.exe")}, {"critical", false}}));
    std::string editor_path = c.editor ? machine.at(std::string("@programs/") + c.editor) : "";
    for (const char* id : {"vscode", "cursor", "antigravity"}) {
      // The id vscode differs from its folder, "code", so it needs its own search text. Without an
      // editor the first operand is false and all three ids must be reported as absent.
      bool found = c.editor && contains(editor_path, id == std::string("vscode") ? "/code/" : std::string("/") + id + "/");
      EXPECT_EQ(r[id]["installed"], found) << id;
      EXPECT_EQ(r[id]["path"], found ? json(editor_path) : json(nullptr)) << id;
    }
    // This report uses the short name; detect_installed_ides gives "Visual Studio Code" for the
    // same id.
    EXPECT_EQ(r["vscode"]["name"], "VS Code");
    EXPECT_EQ(r["overall_status"], c.overall);
    EXPECT_EQ(r["critical_tools_ok"], c.critical_ok);
  }
}

TEST(SystemEnvironment, MissingPythonAndUv) {
  test::Machine machine;
  // A program that is found but exits with an error counts as not installed.
  machine.tool("bin/uv", "exit 2\n");
  test::Backend backend;
  json r = backend.call("check_system_environment").value();
  EXPECT_EQ(r["python3"], json({{"name", "Python3"}, {"installed", false}, {"version", nullptr}, {"path", nullptr}, {"critical", false}}));
  EXPECT_EQ(r["uv"]["installed"], false);
  EXPECT_EQ(r["nodejs"]["installed"], false);
  EXPECT_EQ(r["overall_status"], "Missing critical dependencies");
}

// No stub machine is built, so PATH stays that of the test run and both tools must really be
// there. The expected versions come from running them directly, trimmed because their output ends
// with a line break.
TEST(SystemEnvironment, ReportsTheMachinesRealNodeAndNpm) {
  test::Backend backend;
  auto node = run_to_end(platform::ProcessSpec{"node", {"--version"}});
  auto npm = run_to_end(platform::ProcessSpec{"npm", {"--version"}});
  ASSERT_TRUE(node.succeeded() && npm.succeeded()) << "this machine's node and npm are needed";
  json r = backend.call("check_system_environment").value();
  EXPECT_EQ(r["nodejs"]["installed"], true);
  EXPECT_EQ(r["nodejs"]["version"], std::string(trim(node.out)));
  EXPECT_EQ(r["npm"]["version"], std::string(trim(npm.out)));
  EXPECT_EQ(r["critical_tools_ok"], true);
}

TEST(Editors, WindowsCandidates) {
  EditorRoots roots{{"C:\\Program Files"}, "C:\\Users\\ada\\AppData\\Local"};
  Editor vscode{"vscode", "VS Code", "Visual Studio Code", {"Code", "VSCode"}, "code", ""};
  // Each folder name yields five paths: three below Program Files, then two below the local
  // folder. For "Code" the first two are equal, and the repeated entry stays in the list.
  EXPECT_EQ(editor_candidates(vscode, roots, platform::PathForm::windows),
            (std::vector<std::string>{
                "C:\\Program Files\\Code\\Code.exe", "C:\\Program Files\\Code\\Code.exe",
                "C:\\Program Files\\Microsoft VS Code\\Code.exe", "C:\\Users\\ada\\AppData\\Local\\Programs\\Code\\Code.exe",
                "C:\\Users\\ada\\AppData\\Local\\Code\\Code.exe", "C:\\Program Files\\VSCode\\VSCode.exe",
                "C:\\Program Files\\VSCode\\Code.exe", "C:\\Program Files\\Microsoft VS Code\\Code.exe",
                "C:\\Users\\ada\\AppData\\Local\\Programs\\VSCode\\VSCode.exe",
                "C:\\Users\\ada\\AppData\\Local\\VSCode\\VSCode.exe"}));
  Editor cursor{"cursor", "Cursor", "Cursor", {"Cursor"}, "cursor", ""};
  // One folder name gives four paths here, against five per name for VS Code.
  EXPECT_EQ(editor_candidates(cursor, roots, platform::PathForm::windows).size(), 4u);
}

TEST(Editors, DetectAndOpen) {
  test::Machine machine;
  machine.set_env("ProgramFiles", machine.at("@programs"));
  machine.tool("programs/code/code", machine.at("echo \"$*\" > @vscode.args\n"));
  // This stub is on PATH but not below ProgramFiles, so detection must leave Cursor out while
  // opening it still works.
  machine.tool("bin/cursor", machine.at("echo \"$*\" > @cursor.args\n"));
  test::TempDir project;
  test::Backend backend;
  EXPECT_EQ(backend.call("detect_installed_ides").text,
            machine.at(R"([{"id":"vscode","name":"Visual Studio Code","installed":true,"path":"@programs/code/code"}])"));

  auto opened = backend.call("open_in_ide", {{"ide", "vscode"}, {"projectPath", project.path().string()}});
  EXPECT_EQ(opened.text, "null");
  // The call can return before the editor has written its file, so the test polls. The line break
  // comes from the stub's echo.
  EXPECT_TRUE(test::wait_until([&] { return test::read_file(machine.root / "vscode.args") == project.path().string() + "\n"; }));
  // Cursor is not installed: its bare program name is run.
  EXPECT_EQ(backend.call("open_in_ide", {{"ide", "cursor"}, {"projectPath", project.path().string()}}).text, "null");
  EXPECT_TRUE(test::wait_until([&] { return test::read_file(machine.root / "cursor.args") == project.path().string() + "\n"; }));

  // Editors that have ended must be reaped by this process, or they would stay as zombies.
  EXPECT_TRUE(test::wait_until([] { return zombie_children() == 0; }));

  // Ids are case-sensitive, so "VSCode" is unknown. For "notepad" both the id and the folder are
  // wrong, and the folder error wins. Antigravity is neither installed nor on PATH, so starting
  // its bare name fails.
  struct Case {
    std::string ide, path, error;
  } failures[] = {
      {"VSCode", project.path().string(), "Unknown IDE: VSCode"},
      {"notepad", (project / "missing").string(), "Project path does not exist"},
      {"antigravity", project.path().string(), "Failed to open Antigravity: No such file or directory"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(backend.call("open_in_ide", {{"ide", f.ide}, {"projectPath", f.path}}).text, f.error);
  }
}

}  // namespace
}  // namespace md
