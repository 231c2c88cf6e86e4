/*
 * Checks how the Node.js status commands choose between a system installation, a private copy and
 * nothing. Each scenario arranges stub programs on a fresh Machine, captures what
 * check_nodejs_installed prints, and then asks the two related commands on the same backend so
 * that their answers must agree. The second test follows the setup status and its tsx probe, which
 * runs the npx belonging to the chosen Node.js.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/dispatch_support.h"
#include "toolchain_machine.h"

namespace md {
namespace {

TEST(NodeStatus, Scenarios) {
  using Arrange = std::function<void(test::Machine&)>;
  // In the installed and printed texts "@" stands for the machine's root and is expanded with at()
  // before comparing. The not_printed texts are searched for as written.
  struct Case {
    const char* name;
    Arrange arrange;
    std::string installed;  // the answer of check_nodejs_installed
    std::string source;
    std::vector<std::string> printed, not_printed;
  } cases[] = {
      {"system and private copy: the system one wins",
       [](auto& m) {
         // Both sources work here, so the answer depends on precedence alone: v20.1.0 is the
         // system version and v20.11.0 the private one.
         m.system_node();
         m.system_npm();
         m.private_copy("node-v20.11.0", "echo v20.11.0\n");
       },
       R"({"installed":true,"bundled":false,"version":"v20.1.0","npm_version":"10.2.0","path":"node"})", "system",
       {"[NodeCheck] Found Node.js version: v20.1.0\n", "[NodeCheck] Found npm version: 10.2.0\n"}},
      {"node without npm", [](auto& m) { m.system_node(); },
       R"({"installed":true,"bundled":false,"version":"v20.1.0","npm_version":null,"path":"node"})", "system", {},
       {"npm check failed"}},
      {"npm that fails",
       [](auto& m) {
         m.system_node();
         m.tool("bin/npm", "exit 3\n");
       },
       R"({"installed":true,"bundled":false,"version":"v20.1.0","npm_version":null,"path":"node"})", "system",
       {"[NodeCheck] npm check failed\n"}},
      {"node only in an install folder",
       [](auto& m) {
         // The folder is found through APPDATA rather than PATH, and the printed search path must
         // list it ahead of the machine's bin folder.
         m.set_env("APPDATA", m.at("@appdata"));
         m.tool("appdata/npm/node.cmd", "echo v18.19.0\n");
         m.tool("appdata/npm/npm.cmd", "echo 10.2.3\n");
       },
       R"({"installed":true,"bundled":false,"version":"v18.19.0","npm_version":"10.2.3","path":"@appdata/npm/node.cmd"})",
       "system",
       {"[NodeCheck] Windows Node.js paths found: [\"@appdata/npm\"]\n",
        "[NodeCheck] Enhanced PATH for Node.js check: @appdata/npm:@bin\n",
        "[NodeCheck] Found node at: @appdata/npm/node.cmd\n", "[NodeCheck] Node.js version: v18.19.0\n",
        "[NodeCheck] npm version: 10.2.3\n"}},
      {"a broken private copy beside a good one",
       [](auto& m) {
         // One copy fails to run and one folder is empty; neither may stop the search before the
         // good copy. "Node.js not found" is still printed, although the answer then reports the
         // private copy.
         m.private_copy("broken", "exit 1\n");
         m.private_copy("good", "echo v20.11.0\n", false);
         m.root.mkdir("local/Marrowdesk/node/empty");
       },
       R"({"installed":true,"bundled":true,"version":"v20.11.0","npm_version":null,"path":"@local/Marrowdesk/node/good"})",
       "cached", {"[NodeCheck] Node.js not found\n"}},
      {"a hanging node counts as failed",
       [](auto& m) {
         // The probe gives up after 300 ms instead of waiting 60 seconds. exec replaces the shell
         // with sleep, so ending the child ends the sleep itself and leaves no orphan process.
         m.set_env("MARROWDESK_PROBE_TIMEOUT_MS", "300");
         m.tool("bin/node", "exec /usr/bin/sleep 60\n");
       },
       R"({"installed":false,"bundled":false,"version":null,"npm_version":null,"path":null})", "none",
       {"[NodeCheck] Node.js not found\n"}},
      {"nothing anywhere", [](auto&) {},
       R"({"installed":false,"bundled":false,"version":null,"npm_version":null,"path":null})", "none",
       {"[NodeCheck] Windows Node.js paths found: []\n", "[NodeCheck] Node.js not found\n"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Machine machine;
    c.arrange(machine);
    test::Backend backend;
    test::Answer answer;
    // The answer is declared outside because the lambda has to hand it back while printed()
    // returns the captured output.
    std::string out = test::printed([&] { answer = backend.call("check_nodejs_installed"); });
    EXPECT_EQ(answer.text, machine.at(c.installed));
    for (const auto& line : c.printed) EXPECT_NE(out.find(machine.at(line)), std::string::npos) << line << out;
    for (const auto& line : c.not_printed) EXPECT_EQ(out.find(line), std::string::npos) << line;

    json setup = backend.call("get_nodejs_setup_status").value();
    EXPECT_EQ(setup["nodejs_source"], c.source);
    // A download is needed exactly when the source is "none"; a private copy counts as enough.
    EXPECT_EQ(backend.call("needs_nodejs_download").text, c.source == "none" ? "true" : "false");
  }
}

TEST(NodeStatus, SetupStatusAndTheTsxProbe) {
  {
    test::Machine machine;
    test::Backend backend;
    EXPECT_EQ(backend.call("get_nodejs_setup_status").text,
              machine.at(R"({"nodejs_available":false,"nodejs_source":"none","nodejs_version":null,)"
                         R"("tsx_available":false,"cache_path":"@local/Marrowdesk/node"})"));
  }
  // npx is told not to install tsx: a missing tsx reads as not available.
  const std::string npx = "echo \"$npm_config_yes $*\" >> @npx.log\n[ -e @tsx-installed ] && echo 4.7.0\n";
  for (bool bundled : {false, true}) {
    SCOPED_TRACE(bundled ? "private copy" : "system");
    test::Machine machine;
    // In both branches npx sits in the same folder as the node that is expected to be chosen, and
    // the log shows that this one was asked.
    if (bundled) {
      machine.private_copy("dist", "echo v20.11.0\n");
      machine.tool("local/Marrowdesk/node/dist/npx", machine.at(npx));
    } else {
      machine.system_node();
      machine.system_npm();
      machine.tool("bin/npx", machine.at(npx));
    }
    test::Backend backend;
    // The marker file does not exist yet, so the stub's last test fails and the script exits with
    // 1, which must read as tsx not available.
    json before = backend.call("get_nodejs_setup_status").value();
    EXPECT_EQ(before["nodejs_source"], bundled ? "cached" : "system");
    EXPECT_EQ(before["nodejs_version"], bundled ? "v20.11.0" : "v20.1.0");
    EXPECT_FALSE(before["tsx_available"].get<bool>());
    // The marker makes the stub print a version and exit with 0. The same backend must notice, so
    // the earlier negative result may not be remembered.
    machine.root.write("tsx-installed", "");
    EXPECT_TRUE(backend.call("get_nodejs_setup_status").value()["tsx_available"].get<bool>());
    // One line for each of the two status calls. The leading "false" is npm_config_yes, which
    // keeps npx from installing a package without being asked.
    EXPECT_EQ(test::read_file(machine.root / "npx.log"), "false tsx --version\nfalse tsx --version\n");
  }
}

}  // namespace
}  // namespace md
