/*
 * Runs the run_diagnostics command on a faked machine and compares its JSON answer with a table of
 * expected verdicts. Each case gets a new Machine with stub node, npm and npx programs, puts the
 * registry address and timeout into the environment, and then builds a Backend to call. One
 * Registry serves the whole table and chooses its behaviour by path, so a case selects the network
 * outcome through the address it passes.
 */
#include <gtest/gtest.h>

#include "loopback_server.h"
#include "support/dispatch_support.h"
#include "toolchain_machine.h"

namespace md {
namespace {

// A registry on loopback that answers 200, 500 or not at all, by path.
class Registry {
 public:
  Registry() {
    server.routes().Get("/ok/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.routes().Get("/broken/", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // The handler blocks until the server's stop() releases it, so the client's own timeout has to
    // end this check. It holds one of the pool's four threads until then, which leaves three for
    // the later cases.
    server.routes().Get("/hangs/", [this](const httplib::Request&, httplib::Response&) { server.hang(); });
    server.start();
  }
  test::LoopbackServer server;
};

TEST(Diagnostics, Verdicts) {
  Registry registry;
  struct Case {
    const char* name;
    bool node, npm, tsx;
    std::string registry_path;
    std::string overall;
  } cases[] = {
      {"everything", true, true, true, "/ok/", "All checks passed"},
      {"no tsx, registry fails", true, true, false, "/broken/", "Core functionality available"},
      {"registry hangs", true, true, true, "/hangs/", "Core functionality available"},
      {"registry refuses connections", true, true, true, "closed", "Core functionality available"},
      {"no npm", true, false, true, "/ok/", "Critical issues found"},
      {"no Node.js", false, false, true, "/ok/", "Critical issues found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Machine machine;
    if (c.node) machine.system_node();
    if (c.npm) machine.system_npm();
    // The stub logs the npm_config_yes variable with its arguments, then reports tsx as present or
    // absent through its exit status alone.
    machine.tool("bin/npx", machine.at(std::string("echo \"$npm_config_yes $*\" >> @npx.log\nexit ") + (c.tsx ? "0" : "1") + "\n"));
    // "closed" is a marker, not a path: that case relies on nothing listening on port 9 of
    // loopback.
    std::string url = c.registry_path == "closed" ? "http://127.0.0.1:9/" : registry.server.url(c.registry_path);
    machine.set_env("MARROWDESK_NPM_REGISTRY_URL", url);
    machine.set_env("MARROWDESK_REGISTRY_CHECK_TIMEOUT_MS", "500");

    test::Backend backend;
    auto answer = backend.call("run_diagnostics");
    ASSERT_TRUE(answer.ok);
    json r = answer.value();
    // Checked on the raw text because key order is part of the answer and comparing parsed JSON
    // objects would not notice a change.
    EXPECT_EQ(answer.text.rfind(R"({"nodejs_check":{"name":"Node.js","passed":)", 0), 0u) << answer.text;
    EXPECT_EQ(r["nodejs_check"]["message"], c.node ? "Node.js v20.1.0 found" : "Node.js not found");
    EXPECT_EQ(r["nodejs_check"]["details"], c.node ? json("node") : json(nullptr));
    EXPECT_EQ(r["npm_check"]["message"], c.npm ? "npm 10.2.0 found" : "npm not found");
    // The npx stub is there in the "no Node.js" case too and would exit 0, yet tsx must still read
    // as not found.
    bool tsx_passes = c.node && c.tsx;
    EXPECT_EQ(r["tsx_check"],
              json({{"name", "tsx"}, {"passed", tsx_passes},
                    {"message", tsx_passes ? "tsx is available" : "tsx not found (will be installed with project dependencies)"},
                    {"details", nullptr}}));
    bool reachable = c.registry_path == "/ok/";
    EXPECT_EQ(r["network_check"],
              json({{"name", "Network"}, {"passed", reachable},
                    {"message", reachable ? "npm registry is reachable" : "Cannot reach npm registry"},
                    {"details", url}}));
    EXPECT_EQ(r["overall_status"], c.overall);
    // Without Node.js no npx child is started.
    EXPECT_EQ(test::read_file(machine.root / "npx.log"), c.node ? "false tsx --version\n" : "");
  }
}

}  // namespace
}  // namespace md
