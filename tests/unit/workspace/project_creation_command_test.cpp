/*
 * Tests create_zandor_project with a shell script in place of npx. The script records its working
 * folder, arguments, first input line and PATH in npx.args, prints to both streams and creates the
 * project folder, while marker files switch it to failing or to creating nothing. The tests
 * compare the record, the emitted output lines and the answer, and use a missing record as proof
 * that the tool was never started. Two further tests run without a system node, one with a private
 * copy and one with npx alone.
 */
#include <gtest/gtest.h>

#include "support/dispatch_support.h"
#include "toolchain_machine.h"
#include "util/text.h"

namespace md {
namespace {

using test::OutputLine;

// A stand-in for the framework's CLI behind npx: it records its folder, arguments and first input
// line, prints to both streams and makes the project folder, as its init does.
const char* kNpx = R"(printf '%s\n' "$PWD" > @npx.args; for a; do printf '%s\n' "$a" >> @npx.args; done
read answer; echo "answer=[$answer]" >> @npx.args; echo "PATH=$PATH" >> @npx.args
echo 'Scaffolding project'; echo 'npm warn deprecated glob' >&2; echo 'Error: none really' >&2
[ -e @no-folder ] || { /usr/bin/mkdir -p "$3/src"; echo '{"dependencies":{"@quellwork/core":"1"}}' > "$3/package.json"; }
[ -e @fail ] && exit 1
echo 'Done'
)";

// The stub starts its record anew on each run, so npx.args describes only the latest one. Its "$3"
// is the project name, after the package name and "init".
class ProjectCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.system_node();
    machine.system_npm();
    machine.tool("bin/npx", machine.at(kNpx));
  }
  test::Answer create(json args) {
    return backend.call("create_zandor_project", std::move(args));
  }
  // Entry 0 is the working folder, 1 to 3 are the package, "init" and the project name, options
  // start at 4, and the last two are the input line and PATH. The final newline yields an empty
  // entry, which is dropped; a missing file gives an empty list.
  std::vector<std::string> recorded_args() {
    auto lines = split(test::read_file(machine.root / "npx.args"), '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  test::Machine machine;
  test::Backend backend;
};

TEST_F(ProjectCreation, ArgumentsEventsAndResult) {
  std::string parent = machine.at("@projects/new/parent");  // made with its parents
  auto answer = create({{"projectName", "demo"}, {"template", "starter"}, {"directory", parent}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, R"({"success":true,"project_path":")" + parent +
                             R"(/demo","project_name":"demo","node_version":"v20.1.0","error":null})");
  // The first entry shows that npx ran in the newly made parent folder. The template "starter" is
  // translated to "typescript-starter", and "answer=[]" shows that the tool's question got an
  // empty reply instead of waiting for a user.
  EXPECT_EQ(recorded_args(),
            (std::vector<std::string>{parent, "@quellwork/cli@latest", "init", "demo", "--template", "typescript-starter",
                                      "--description", "demo MCP server", "--author", "Marrowdesk", "answer=[]",
                                      "PATH=" + machine.bin().string()}));
  // The stub prints "Done" last, but it is expected before both stderr lines: stdout is emitted in
  // full, then stderr. A stderr line starting with "Error" is given the kind "error", the npm
  // warning stays "stderr".
  EXPECT_EQ(test::cli_lines(*backend.app),
            (std::vector<OutputLine>{
                {"Creating Zandor project 'demo' with template 'starter'...", "info"},
                {"Running: npx @quellwork/cli@latest init demo --template typescript-starter --description demo MCP "
                 "server --author Marrowdesk", "info"},
                {"Scaffolding project", "stdout"},
                {"Done", "stdout"},
                {"npm warn deprecated glob", "stderr"},
                {"Error: none really", "error"},
                {"Project created successfully!", "info"},
                {"Location: " + parent + "/demo", "info"}}));
}

TEST_F(ProjectCreation, TemplatesAuthorAndDescription) {
  // Template names are matched with their case, so "Full-featured", like an empty template, passes
  // no --template option. A null author or description gets the same default as one left out, and
  // quotes and signs must arrive unchanged as a single argument.
  struct Case {
    json args;
    std::vector<std::string> tail;  // the arguments after the project name
  } cases[] = {
      {{{"template", "full-featured"}}, {"--template", "typescript-auth", "--description", "p MCP server", "--author", "Marrowdesk"}},
      {{{"template", "Full-featured"}, {"author", "Ada"}, {"description", "A tool; with $(signs) & 'quotes'"}},
       {"--description", "A tool; with $(signs) & 'quotes'", "--author", "Ada"}},
      {{{"template", ""}, {"author", nullptr}, {"description", nullptr}},
       {"--description", "p MCP server", "--author", "Marrowdesk"}},
  };
  for (auto& c : cases) {
    // A new parent for each case, since all of them create a project named "p" and a second one in
    // the same place would be refused as taken.
    test::TempDir parent;
    json args = c.args;
    args["projectName"] = "p";
    args["directory"] = parent.path().string();
    auto answer = create(args);
    ASSERT_TRUE(answer.ok) << answer.text;
    auto recorded = recorded_args();
    // Cuts off the folder, package, "init" and name in front and the input and PATH lines at the
    // end, which leaves just the options.
    std::vector<std::string> tail(recorded.begin() + 4, recorded.end() - 2);
    EXPECT_EQ(tail, c.tail) << c.args.dump();
  }
}

TEST_F(ProjectCreation, Failures) {
  test::TempDir parent;
  // With this marker the stub still prints and creates the folder but exits with 1, so the exit
  // status decides the result, not the presence of the folder.
  machine.root.write("fail", "");
  auto failed = create({{"projectName", "demo"}, {"template", "starter"}, {"directory", parent.path().string()}});
  EXPECT_EQ(failed.text, "Project creation failed");
  auto lines = test::cli_lines(*backend.app);
  EXPECT_EQ(lines.back(), (OutputLine{"Error: none really", "error"}));  // all output already emitted

  // Removed first so that the stub exits with 0 again; the second failure then comes only from the
  // folder that was not made.
  std::filesystem::remove(machine.root / "fail");
  machine.root.write("no-folder", "");
  auto missing = create({{"projectName", "other"}, {"template", "starter"}, {"directory", parent.path().string()}});
  EXPECT_EQ(missing.text, "Project directory was not created");
  EXPECT_NE(test::cli_lines(*backend.app).back().line, "Project created successfully!");

  // The project name is new and the folder free, so the only thing left to fail is starting the
  // program.
  std::filesystem::remove(machine.bin() / "npx");
  auto no_npx = create({{"projectName", "x"}, {"template", "starter"}, {"directory", parent.path().string()}});
  EXPECT_EQ(no_npx.text, "Failed to start npx: No such file or directory");
  // npx is still gone here, yet the error names the missing key: arguments are checked before
  // anything is started.
  EXPECT_EQ(create({{"projectName", "x"}, {"directory", "/tmp"}}).text,
            "Invalid argument 'template' for command 'create_zandor_project': missing required key");
}

TEST_F(ProjectCreation, RefusedValuesRunNothingAndCreateNothing) {
  std::string parent = machine.at("@refused");
  // A value starting with dashes would be read as an option by the tool, and a name with ".."
  // would place the project outside its parent. The loop takes copies because the common keys are
  // added to each.
  for (json args : {json{{"projectName", "--help"}}, json{{"projectName", "../escape"}}, json{{"projectName", ".."}},
                    json{{"projectName", "ok"}, {"author", "--registry=http://evil"}},
                    json{{"projectName", "ok"}, {"description", "two\nlines"}}}) {
    args["template"] = "starter";
    args["directory"] = parent;
    auto answer = create(args);
    EXPECT_FALSE(answer.ok);
    // Only the common start is compared, since the rest differs with the refused value.
    EXPECT_EQ(answer.text.rfind("Failed to start npx: the ", 0), 0u) << answer.text;
  }
  EXPECT_FALSE(std::filesystem::exists(machine.root / "npx.args"));
  // The parent folder is normally created on demand, so its absence shows that the values are
  // checked before that step.
  EXPECT_FALSE(std::filesystem::exists(parent));
  EXPECT_TRUE(test::cli_lines(*backend.app).empty());
}

// A project folder with anything in it is refused before the tool runs, and stays byte for byte;
// an empty one is used.
TEST_F(ProjectCreation, AnExistingProjectFolderIsRefusedUntouched) {
  test::TempDir parent;
  const auto cases = test::write_taken_places(parent, "taken");
  // Taken after the occupied places are written and before the first call, so any later difference
  // comes from the command.
  const auto before = test::folder_contents(parent.path());
  for (const auto& [name, kind] : cases) {
    auto answer = create({{"projectName", name}, {"template", "starter"}, {"directory", parent.path().string()}});
    EXPECT_EQ(answer.text, test::taken_folder_text(kind, name, parent.path()));
    EXPECT_FALSE(answer.ok);
  }
  EXPECT_EQ(test::folder_contents(parent.path()), before);
  EXPECT_FALSE(std::filesystem::exists(machine.root / "npx.args"));
  EXPECT_TRUE(test::cli_lines(*backend.app).empty());

  // Made only after the comparison above, which an additional folder would break.
  parent.mkdir("empty");
  auto answer = create({{"projectName", "empty"}, {"template", "starter"}, {"directory", parent.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_TRUE(std::filesystem::exists(parent / "empty/package.json"));
}

TEST(ProjectCreationPrivateNode, RunsThePrivateNpxWithItsFolderFirstInPath) {
  test::Machine machine;  // no system Node.js
  machine.private_copy("dist", "echo v20.11.0\n");
  // The private copy holds the only npx on this machine, so a successful run already shows which
  // one was used.
  machine.tool("local/Marrowdesk/node/dist/npx", machine.at(kNpx));
  test::TempDir parent;
  test::Backend backend;
  auto answer = backend.call("create_zandor_project",
                             {{"projectName", "demo"}, {"template", "x"}, {"directory", parent.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.value()["node_version"], "v20.11.0");
  std::string args = test::read_file(machine.root / "npx.args");
  // The closing newline pins the end of the value: PATH must be exactly the copy's folder followed
  // by the machine's bin folder.
  EXPECT_NE(args.find("PATH=" + machine.private_dir().string() + "/dist:" + machine.bin().string() + "\n"),
            std::string::npos)
      << args;
}

// npx works here although no node is found. The command must still create the project and report
// "unknown" as the version instead of failing.
TEST(ProjectCreationNoNode, NodeVersionIsUnknown) {
  test::Machine machine;
  machine.tool("bin/npx", machine.at(kNpx));
  test::TempDir parent;
  test::Backend backend;
  auto answer = backend.call("create_zandor_project",
                             {{"projectName", "demo"}, {"template", "x"}, {"directory", parent.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.value()["node_version"], "unknown");
}

}  // namespace
}  // namespace md
