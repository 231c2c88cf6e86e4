#include <gtest/gtest.h>

#include <signal.h>

#include "support/dispatch_support.h"

namespace md {
namespace {

// Stand-ins for npx and npm on PATH that record their arguments and stay up until killed.
class ShellServers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"npx", "npm"}) {
      auto tool = bin.write(name, std::string("#!/bin/sh\necho \"$PWD $*\" > \"") + (bin / name).string() +
                                      ".args\"\nexec sleep 300\n");
      std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    project.mkdir("src/widgets");
  }

  long pid_of(const std::string& answer) { return std::stol(answer.substr(answer.rfind(' ') + 1)); }
  bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

  test::TempDir bin, project;
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  test::Backend backend;
};

TEST_F(ShellServers, StartStopAndTexts) {
  EXPECT_EQ(backend.call("stop_servers").text, "\"No servers were running\"");

  auto widget = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 0}});
  ASSERT_TRUE(widget.ok) << widget.text;
  std::string widget_text = widget.value().get<std::string>();
  EXPECT_EQ(widget_text.rfind("Widget server started on port 0 with PID: ", 0), 0u) << widget_text;
  EXPECT_TRUE(test::wait_until(
      [&] { return test::read_file(bin / "npm.args") == (project / "src/widgets").string() + " run dev -- -p 0\n"; }));
  EXPECT_EQ(backend.call("stop_servers").text, "\"Stopped: Widget server\"");

  auto first = backend.call("start_mcp_server", {{"projectPath", project.path().string()}});
  auto second = backend.call("start_mcp_server", {{"projectPath", project.path().string()}});
  ASSERT_TRUE(first.ok && second.ok);
  long first_pid = pid_of(first.value()), second_pid = pid_of(second.value());
  EXPECT_TRUE(test::wait_until([&] { return !alive(first_pid); }));  // ended before the second started
  EXPECT_TRUE(alive(second_pid));
  EXPECT_TRUE(test::wait_until(
      [&] { return test::read_file(bin / "npx.args") == project.path().string() + " tsx src/index.ts\n"; }));
  backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 5555}});
  EXPECT_EQ(backend.call("stop_servers").text, "\"Stopped: MCP server, Widget server\"");
  EXPECT_TRUE(test::wait_until([&] { return !alive(second_pid); }));
}

TEST_F(ShellServers, Failures) {
  test::TempDir no_widgets;
  auto running = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 1}});
  ASSERT_TRUE(running.ok);
  long pid = pid_of(running.value());
  EXPECT_EQ(backend.call("start_widget_server", {{"projectPath", no_widgets.path().string()}, {"port", 1}}).text,
            "Widgets directory not found");
  EXPECT_TRUE(alive(pid));  // untouched

  auto missing = backend.call("start_mcp_server", {{"projectPath", "/no/such/project"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Failed to start MCP server: No such file or directory");

  test::ScopedEnv empty_path("PATH", "/nonexistent");
  auto no_npm = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 2}});
  EXPECT_EQ(no_npm.text, "Failed to start widget server: No such file or directory");
  EXPECT_TRUE(test::wait_until([&] { return !alive(pid); }));  // the held one was ended first
  EXPECT_EQ(backend.call("stop_servers").text, "\"No servers were running\"");
}

}  // namespace
}  // namespace md
