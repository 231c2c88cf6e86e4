/*
 * Runs the commands that start and stop a project's MCP and widget servers, with shell scripts in
 * place of npx and npm. The fixture puts the scripts first on PATH; they record how they were
 * called, and the tests take process ids from the answers and watch them through /proc. One test
 * covers the normal texts, one the failures, and the last one starts real listening processes
 * beneath the scripts to show that each way of ending takes them down too. Since processes start
 * and die on their own time, most checks poll with wait_until.
 */
#include <gtest/gtest.h>


#include <signal.h>

#include <sstream>

#include "lib/lifecycle/lifecycle.h"
#include "support/dispatch_support.h"
#include "widgets/port_search.h"

namespace md {
namespace {

// Stand-ins for npx and npm on PATH that record their arguments and stay up until killed.
class ShellServers : public ::testing::Test {
 protected:
  // Each script writes its working folder and arguments to a file named after itself, such as
  // npm.args. The exec replaces the shell with sleep, so the process id in the answer stays that
  // of the sleeping process.
  void SetUp() override {
    for (const char* name : {"npx", "npm"}) {
      auto tool = bin.write(name, std::string("#!/bin/sh\necho \"$PWD $*\" > \"") + (bin / name).string() +
                                      ".args\"\nexec sleep 300\n");
      std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    project.mkdir("src/widgets");
  }

  // The answers end in the process id, so the digits after the last space are taken: "with PID:
  // 4211" gives 4211. An answer without a number there makes stol throw.
  long pid_of(const std::string& answer) { return std::stol(answer.substr(answer.rfind(' ') + 1)); }
  // Running and not a zombie (an orphan's zombie may wait long for its reaper).
  bool alive(long pid) {
    std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in brackets and may itself contain a bracket, so the search goes
    // from the end. In "42 (a) b) S 1" the last bracket is followed by a space and then the state
    // letter S.
    auto name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
  }

  // Order matters here: PATH is built from bin, and the backend is created once PATH is in place.
  // The system folders stay on PATH so that the scripts can find sleep and node.
  test::TempDir bin, project;
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  test::Backend backend;
};

TEST_F(ShellServers, StartStopAndTexts) {
  EXPECT_EQ(backend.call("stop_servers").text, "\"No servers were running\"");

  auto widget = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 0}});
  ASSERT_TRUE(widget.ok) << widget.text;
  std::string widget_text = widget.value().get<std::string>();
  // Searching backwards from position 0 tests whether the text starts with this prefix; the
  // process id after it varies.
  EXPECT_EQ(widget_text.rfind("Widget server started on port 0 with PID: ", 0), 0u) << widget_text;
  // The script writes its file some time after the command has answered, so the content is polled.
  // It shows that npm runs in src/widgets and gets the port as its last argument.
  EXPECT_TRUE(test::wait_until(
      [&] { return test::read_file(bin / "npm.args") == (project / "src/widgets").string() + " run dev -- -p 0\n"; }));
  EXPECT_EQ(backend.call("stop_servers").text, "\"Stopped: Widget server\"");

  auto first = backend.call("start_mcp_server", {{"projectPath", project.path().string()}});
  // Only one MCP server is held at a time, so a second start replaces the first instead of running
  // beside it.
  auto second = backend.call("start_mcp_server", {{"projectPath", project.path().string()}});
  ASSERT_TRUE(first.ok && second.ok);
  long first_pid = pid_of(first.value()), second_pid = pid_of(second.value());
  EXPECT_TRUE(test::wait_until([&] { return !alive(first_pid); }));  // ended before the second started
  EXPECT_TRUE(alive(second_pid));
  EXPECT_TRUE(test::wait_until(
      [&] { return test::read_file(bin / "npx.args") == project.path().string() + " tsx src/index.ts\n"; }));
  backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 5555}});
  // The names come in a fixed order, MCP server first, whichever was started last.
  EXPECT_EQ(backend.call("stop_servers").text, "\"Stopped: MCP server, Widget server\"");
  EXPECT_TRUE(test::wait_until([&] { return !alive(second_pid); }));
}

TEST_F(ShellServers, Failures) {
  test::TempDir no_widgets;
  auto running = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 1}});
  ASSERT_TRUE(running.ok);
  long pid = pid_of(running.value());
  // The missing folder is noticed before the running server is touched, which the check of its
  // process id confirms.
  EXPECT_EQ(backend.call("start_widget_server", {{"projectPath", no_widgets.path().string()}, {"port", 1}}).text,
            "Widgets directory not found");
  EXPECT_TRUE(alive(pid));  // untouched

  // npx can be found here, so the system's message is about the project folder, which does not
  // exist.
  auto missing = backend.call("start_mcp_server", {{"projectPath", "/no/such/project"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Failed to start MCP server: No such file or directory");

  // From here on npm cannot be found. Unlike the missing folder, this shows up only when the
  // process is started, after the old server has been ended, so nothing is held afterwards.
  test::ScopedEnv empty_path("PATH", "/nonexistent");
  auto no_npm = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 2}});
  EXPECT_EQ(no_npm.text, "Failed to start widget server: No such file or directory");
  EXPECT_TRUE(test::wait_until([&] { return !alive(pid); }));  // the held one was ended first
  EXPECT_EQ(backend.call("stop_servers").text, "\"No servers were running\"");
}

// npx and npm start the real server below them: here a node process that listens on a port and
// writes "<port> <pid>" to "<tool>.server".
struct ServerBelow {
  // Zero means not read yet; server_below polls until pid is above it.
  long port = 0, pid = 0;
};

// The scripts now run node in the background and wait for it, so the listening process is a child
// of the one the backend started. Ending only the started process would leave node running and its
// port taken.
TEST_F(ShellServers, EveryEndingEndsTheWholeTreeAndFreesThePort) {
  for (const char* name : {"npx", "npm"}) {
    // The path is handed to node as an argument, which process.argv[1] yields when code is given
    // with -e. Listening on port 0 lets the system pick a free port, so the record is the only way
    // to learn it.
    std::string record = (bin / name).string() + ".server";
    auto tool = bin.write(name, "#!/bin/sh\nnode -e \"const s = require('net').createServer().listen(0, '127.0.0.1', () =>"
                                    " require('fs').writeFileSync(process.argv[1], s.address().port + ' ' + process.pid))\""
                                    " '" + record + "' &\nwait\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
  auto server_below = [&](const char* name) {
    ServerBelow below;
    // Node can take long to start on a busy machine, hence the limit of a minute.
    EXPECT_TRUE(test::wait_until([&] {
      std::istringstream(test::read_file(bin / (std::string(name) + ".server"))) >> below.port >> below.pid;
      return below.pid > 0;
    }, std::chrono::seconds(60))) << name;
    return below;
  };
  // The three ways of ending must have the same effect, so they share one set of checks. Only
  // stop_servers returns an answer to compare.
  struct Ending {
    const char* name;
    std::function<void()> end;
  } endings[] = {
      {"stop_servers", [&] { EXPECT_EQ(backend.call("stop_servers").text, "\"Stopped: MCP server, Widget server\""); }},
      {"page replaced", [&] { on_page_replaced(backend.app_state(), backend.states.get<HttpMcpConnectionState>()); }},
      {"window closing", [&] { on_window_event(WindowEventKind::close_requested, backend.app_state()); }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    // Records of the previous round would otherwise be read at once and give the ids and ports of
    // processes that have already ended.
    for (const char* name : {"npx", "npm"}) std::filesystem::remove(bin / (std::string(name) + ".server"));
    auto mcp = backend.call("start_mcp_server", {{"projectPath", project.path().string()}});
    auto widget = backend.call("start_widget_server", {{"projectPath", project.path().string()}, {"port", 0}});
    ASSERT_TRUE(mcp.ok && widget.ok) << mcp.text << widget.text;
    // Holds four ids in the end: the two scripts from the answers and the two node processes from
    // the records.
    std::vector<long> tree = {pid_of(mcp.value()), pid_of(widget.value())};
    std::vector<long> ports;
    for (const char* name : {"npx", "npm"}) {
      ServerBelow below = server_below(name);
      tree.push_back(below.pid);
      ports.push_back(below.port);
    }
    // The captured output is thrown away; it only keeps the log lines of the ending out of the
    // test report.
    testing::internal::CaptureStdout();
    ending.end();
    testing::internal::GetCapturedStdout();
    for (long pid : tree) EXPECT_TRUE(test::wait_until([&] { return !alive(pid); })) << pid;
    // A free port is checked separately from the dead processes, as it is what the next start on
    // the same port depends on.
    for (long port : ports) {
      EXPECT_TRUE(test::wait_until([&] { return widgets::port_is_free(static_cast<std::uint16_t>(port)); })) << port;
    }
    for (long pid : tree) {
      if (alive(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);  // a failed run leaves nothing behind
    }
  }
}

}  // namespace
}  // namespace md
