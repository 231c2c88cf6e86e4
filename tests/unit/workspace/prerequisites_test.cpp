/*
 * Tests check_project_prerequisites on small project folders, comparing the whole JSON text with
 * one built by report(). Each case writes its files into a temporary project, installs stub node,
 * npm and npx programs, and captures the printed lines as well as the answer. The npx stub looks
 * for a marker in its working folder and logs every call, so the tests can tell where it was run
 * and whether it was run at all.
 */
#include <gtest/gtest.h>

#include "support/dispatch_support.h"
#include "toolchain_machine.h"

namespace md {
namespace {

// Builds the expected answer as text. The ordered JSON type keeps insertion order, so the
// assignments below must follow the command's key order. A project without OAuth has oauth false
// but oauth_ok true, because nothing remains to be configured.
std::string report(bool all, bool node, bool npm, bool deps, bool tsx, bool oauth, bool oauth_ok,
                   std::vector<std::string> missing, std::vector<std::string> issues) {
  ordered_json out;
  out["all_met"] = all;
  out["node_installed"] = node;
  out["npm_installed"] = npm;
  out["dependencies_installed"] = deps;
  out["tsx_available"] = tsx;
  out["has_oauth"] = oauth;
  out["oauth_env_configured"] = oauth_ok;
  out["missing_env_vars"] = missing;
  out["issues"] = issues;
  return to_json_text(out);
}

// These messages are compared word for word as part of the whole answer, so a change of wording in
// the command has to be made here too.
const char* kDeps = "Dependencies not installed. Run 'npm install' in the project directory";
const char* kTsx = "tsx is not available. Run 'npm install' to install project dependencies";
const char* kNoEnv = "OAuth is enabled but .env file is missing. Create a .env file with RESOURCE_URI and AUTH_SERVER_URL";

TEST(Prerequisites, FixtureProjects) {
  // In the .env cases a commented-out name counts as missing, while an empty value, blanks around
  // a name, or a longer name such as RESOURCE_URI_OLD is accepted as present. The word oauth in
  // package.json counts only together with the framework's package, as the last case shows.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
    std::string expected;
    std::vector<std::string> printed;
  } cases[] = {
      {"local tsx", {{"node_modules/.bin/tsx", ""}}, report(true, true, true, true, true, false, true, {}, {}),
       {"[Prerequisites] Found local tsx at: \"@p/node_modules/.bin/tsx\"\n"}},
      {"tsx through npx", {{"node_modules/", ""}, {"tsx-installed", ""}},
       report(true, true, true, true, true, false, true, {}, {}),
       {"[Prerequisites] Windows Node.js paths: []\n", "[Prerequisites] npx tsx check succeeded\n"}},
      {"no tsx anywhere", {{"node_modules/", ""}}, report(false, true, true, true, false, false, true, {}, {kTsx}),
       {"[Prerequisites] npx tsx check failed: tsx is not installed\n"}},
      {"node_modules is a file", {{"node_modules", ""}, {"tsx-installed", ""}},
       report(false, true, true, false, true, false, true, {}, {kDeps}), {}},
      {"OAuth module and no .env", {{"node_modules/.bin/tsx", ""}, {"src/index.ts", "imports OAuthModule"}},
       report(false, true, true, true, true, true, false, {}, {kNoEnv}), {}},
      {"OAuth in the app module, one variable missing",
       {{"node_modules/.bin/tsx", ""},
        {"src/app.module.ts", "from './oauth-module'"},
        {".env", "# RESOURCE_URI=commented\nAUTH_SERVER_URL=http://auth\n"}},
       report(false, true, true, true, true, true, false, {"RESOURCE_URI (OAuth resource URI)"},
              {"Missing OAuth environment variables: RESOURCE_URI (OAuth resource URI)"}),
       {}},
      {"OAuth variables with blanks, empty values and longer names",
       {{"node_modules/.bin/tsx", ""},
        {"src/index.ts", "OAuthModule"},
        {".env", "  RESOURCE_URI_OLD = x  \r\nAUTH_SERVER_URL=\n"}},
       report(true, true, true, true, true, true, true, {}, {}), {}},
      {"both variables missing",
       {{"node_modules/.bin/tsx", ""}, {"package.json", R"({"dependencies":{"@quellwork/oauth":"1"}})"}, {".env", ""}},
       report(false, true, true, true, true, true, false,
              {"RESOURCE_URI (OAuth resource URI)", "AUTH_SERVER_URL (OAuth authorization server URL)"},
              {"Missing OAuth environment variables: RESOURCE_URI (OAuth resource URI), AUTH_SERVER_URL (OAuth "
               "authorization server URL)"}),
       {}},
      {"oauth without the framework", {{"node_modules/.bin/tsx", ""}, {"package.json", R"({"name":"oauth-demo"})"}},
       report(true, true, true, true, true, false, true, {}, {}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Machine machine;
    machine.system_node();
    machine.system_npm();
    // The marker is looked up through $PWD, so the stub succeeds only when npx is started in the
    // project folder. On failure the reason goes to stderr, which the command repeats in its
    // printed line.
    machine.tool("bin/npx", machine.at("echo \"$PWD $npm_config_yes $*\" >> @npx.log\n"
                                       "[ -e \"$PWD/tsx-installed\" ] && exit 0\necho 'tsx is not installed' >&2; exit 1\n"));
    test::TempDir project;
    for (const auto& [name, content] : c.files) {
      // The slash is what separates a node_modules folder from a plain file of that name, and the
      // two lead to different results.
      if (name.back() == '/') project.mkdir(name);
      else project.write(name, content);
    }
    test::Backend backend;
    test::Answer answer;
    std::string out = test::printed([&] { answer = backend.call("check_project_prerequisites", {{"path", project.path().string()}}); });
    EXPECT_EQ(answer.text, c.expected);
    // Taken by value because the placeholder is replaced in it. "@p" has to go first: at() would
    // otherwise expand its "@" to the machine's root.
    for (std::string line : c.printed) {
      auto at = line.find("@p");
      if (at != std::string::npos) line.replace(at, 2, project.path().string());
      EXPECT_NE(out.find(machine.at(line)), std::string::npos) << line << out;
    }
    // A local tsx settles the question without starting npx, so its log must stay empty; otherwise
    // exactly one call is expected. exists() also gives false when node_modules is a plain file.
    bool local = std::filesystem::exists(project / "node_modules/.bin/tsx");
    std::string log = test::read_file(machine.root / "npx.log");
    EXPECT_EQ(log, local ? "" : project.path().string() + " false tsx --version\n");
  }
}

// The status commands accept a private copy, but this command must report node and npm as not
// installed when that is all there is.
TEST(Prerequisites, WithoutASystemNodeThePrivateCopyDoesNotCount) {
  test::Machine machine;
  machine.private_copy("dist", "echo v20.11.0\n");
  // This npx is on the search path and would leave a log if started, so the missing file at the
  // end proves that the tsx probe is skipped without a system node.
  machine.tool("bin/npx", machine.at("echo ran >> @npx.log\n"));
  test::TempDir project;
  test::Backend backend;
  auto answer = backend.call("check_project_prerequisites", {{"path", project.path().string()}});
  // tsx_available is false, yet the issues hold only three entries: the tsx message is left out
  // when Node.js itself is absent.
  EXPECT_EQ(answer.text,
            report(false, false, false, false, false, false, true, {},
                   {"Node.js is not installed. Please install Node.js 18+ from https://nodejs.org",
                    "npm is not available. Please ensure npm is installed with Node.js", kDeps}));
  EXPECT_FALSE(std::filesystem::exists(machine.root / "npx.log"));
}

}  // namespace
}  // namespace md
