/*
 * Tests the search for a free port and the commands that start, list and stop widget servers. The
 * search is driven by a fake probe, while the server tests send commands through a backend, launch
 * real processes from a fixture folder and then ask the server over HTTP for its process ids.
 * Those ids are checked in /proc to see that a stop ends the whole process tree. Starting and
 * dying take time, so the tests poll for them instead of checking once.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "support/dispatch_support.h"
#include "support/test_support.h"
#include "widgets/port_search.h"
#include "widgets/widget_server.h"

namespace md {
namespace {

// A server started from this folder answers a JSON object whose node_env, pid and helper fields
// the tests read.
const std::string kFixture = MD_SOURCE_DIR "/tests/fixtures/widgets";

// A listening socket on an IPv4 address; port 0 lets the system choose one.
class Listener {
 public:
  explicit Listener(const char* address, std::uint16_t port = 0) {
    // Close-on-exec keeps processes started during a test from inheriting the socket, which would
    // hold the port after this object has closed it.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    // A constructor cannot return a failure, so the outcome is kept for the test to assert through
    // ok().
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
    // With port 0 the chosen number is known only to the system after bind, so it is read back
    // from the socket.
    socklen_t size = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd_); }
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
};

// A free port below the range the system takes the local ports of outgoing connections from, for
// a server that is started on it and asked meanwhile: a port inside that range may be taken by
// any client socket before the server listens, even by one of the test's own attempts to reach
// it (a socket connected to itself), and the server then never starts.
std::uint16_t port_for_a_server() {
  unsigned first_outgoing = 32768;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  range >> first_outgoing;
  // If the file cannot be opened the default stays, and an unreadable number ends up here as out
  // of range. The lower bound also keeps the subtraction of 1000 below from reaching tiny or
  // negative values.
  if (first_outgoing < 2000 || first_outgoing > 65535) first_outgoing = 32768;
  std::mt19937 random(std::random_device{}());
  // With 32768 this picks from 31768 to 32568. The gap of 200 leaves room for the search, which
  // tries 100 ports: from 32568 it ends at 32667, still below the outgoing range.
  std::uniform_int_distribution<unsigned> pick(first_outgoing - 1000, first_outgoing - 200);
  for (int attempt = 0; attempt < 200; ++attempt) {
    auto port = static_cast<std::uint16_t>(pick(random));
    if (widgets::port_is_free(port)) return port;
  }
  ADD_FAILURE() << "no free port below " << first_outgoing;
  return 0;
}

// Running and not a zombie.
bool process_running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself contain spaces or a closing parenthesis,
  // so the last one is taken. In "12 (a) b) S 1" the state letter S is two characters after it.
  auto name_end = content.rfind(')');
  return name_end != std::string::npos && name_end + 2 < content.size() && content[name_end + 2] != 'Z';
}

// Answers nothing while the server refuses the connection or replies with another status than 200,
// so it can be called repeatedly until the server is up.
std::optional<json> ask_server(std::uint16_t port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(std::chrono::seconds(1));
  auto response = client.Get("/");
  if (!response || response->status != 200) return std::nullopt;
  return json::parse(response->body);
}

TEST(WidgetPortSearch, Table) {
  // The probe calls a port free unless it is in busy. Ports 5173 and 8000 are passed over although
  // they are neither busy nor used by a project, just as 3000 is.
  struct Case {
    std::uint16_t preferred;
    std::set<std::uint16_t> used_by_projects;
    std::set<std::uint16_t> busy;
    std::optional<std::uint16_t> chosen;
  } cases[] = {
      {3001, {3001}, {}, 3002},
      {3000, {}, {}, 3000},      // reserved, but preferred
      {2999, {}, {2999}, 3001},  // 3000 is passed over as reserved
      {5172, {}, {5172}, 5174},
      {7999, {}, {7999}, 8001},
      {65435, {}, {}, 65435},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto port = widgets::find_widget_port(c.preferred, c.used_by_projects,
                                          [&](std::uint16_t p) { return c.busy.count(p) == 0; });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(port) << c.preferred;
    EXPECT_EQ(*port, *c.chosen) << c.preferred;
  }

  testing::internal::CaptureStdout();
  // Each of the three ports is rejected for a different reason, so each message appears once and
  // in the order of the search.
  auto moved = widgets::find_widget_port(2999, {3001}, [](std::uint16_t p) { return p != 2999; });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Widgets] Port 2999 is in use by another process, trying next...\n"
            "[Widgets] Port 3000 is reserved, trying next...\n"
            "[Widgets] Port 3001 is already in use by another project, trying next...\n");
  EXPECT_EQ(*moved, 3002);

  std::vector<std::uint16_t> probed;
  // Reports each port as busy, so a search runs to its end and the list shows how far it went.
  auto record = [&](std::uint16_t p) {
    probed.push_back(p);
    return false;
  };
  testing::internal::CaptureStdout();
  auto full = widgets::find_widget_port(4000, {}, record);
  auto top = widgets::find_widget_port(65435, {}, record);
  std::size_t before_refused = probed.size();
  auto above = widgets::find_widget_port(65436, {}, record);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No available port found starting from 4000");
  ASSERT_FALSE(top);
  // The search from 65435 covers 100 ports, 65435 to 65534. One start higher is refused outright,
  // which the unchanged probe count shows.
  EXPECT_EQ(probed.back(), 65534);
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error(), "No available port found starting from 65436");
  EXPECT_EQ(probed.size(), before_refused);  // refused without any probe
}

TEST(WidgetPortSearch, PortTakenOnAnotherAddressIsNotFree) {
  Listener elsewhere("127.0.0.2");
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_FALSE(widgets::port_is_free(elsewhere.port()));  // 127.0.0.1 binds, 0.0.0.0 does not
  std::uint16_t unused = Listener("127.0.0.1").port();  // closed again at once
  EXPECT_TRUE(widgets::port_is_free(unused));
}

// A backend whose widget servers are all stopped at the end of the test.
struct WidgetBackend : test::Backend {
  test::ScopedEnv quiet_npm{"npm_config_update_notifier", "false"};
  // This body runs before the members and the base are destroyed, so the application state still
  // exists. It also runs when a failed ASSERT leaves the test early, so no server outlives its
  // test.
  ~WidgetBackend() { widgets::stop_all_widget_servers(app_state().widget_servers); }
};

TEST(WidgetServers, StartAnswerStopWithTheWholeTree) {
  WidgetBackend backend;
  // Occupying the preferred port forces the search to move on, hence the strictly greater port
  // expected below.
  Listener taken("127.0.0.1", port_for_a_server());
  ASSERT_TRUE(taken.ok());
  json start = {{"projectPath", "/projects/a"}, {"widgetsPath", kFixture}, {"preferredPort", taken.port()}};
  auto started = backend.call("widgets_start_server", start);
  ASSERT_TRUE(started.ok) << started.text;
  json info = started.value();
  std::uint16_t port = info["port"];
  EXPECT_GT(port, taken.port());
  long pid = info["pid"];
  // Comparing the text, not the parsed value, also fixes the order of the keys.
  EXPECT_EQ(started.text, R"({"pid":)" + std::to_string(pid) + R"(,"port":)" + std::to_string(port) +
                              R"(,"project_path":"/projects/a"})");

  std::optional<json> answer;
  ASSERT_TRUE(test::wait_until([&] { return (answer = ask_server(port)).has_value(); }, std::chrono::seconds(30)));
  EXPECT_EQ((*answer)["node_env"], "development");
  // The pid in the command's answer belongs to the launched npm process; the server reports its
  // own pid and that of its helper, so all three levels can be checked after the stop.
  long server = (*answer)["pid"], helper = (*answer)["helper"];
  EXPECT_TRUE(process_running(helper));

  // A second start answers the running server and starts nothing.
  auto again = backend.call("widgets_start_server", start);
  EXPECT_EQ(again.text, started.text);
  EXPECT_EQ(backend.call("widgets_list_servers").text, "[" + started.text + "]");

  EXPECT_EQ(backend.call("widgets_stop_server", {{"projectPath", "/projects/a"}}).text, "null");
  // Checked without polling: the stop command must not return before the launched process has
  // ended. Its descendants may take a little longer.
  EXPECT_FALSE(process_running(pid));
  EXPECT_TRUE(test::wait_until([&] { return !process_running(server) && !process_running(helper); }));
  EXPECT_EQ(backend.call("widgets_list_servers").text, "[]");
}

TEST(WidgetServers, AServerThatHasExitedIsNotListed) {
  WidgetBackend backend;
  std::uint16_t preferred = port_for_a_server();
  json start = {{"projectPath", "/projects/b"}, {"widgetsPath", kFixture}, {"preferredPort", preferred}};
  auto first = backend.call("widgets_start_server", start);
  ASSERT_TRUE(first.ok) << first.text;
  long pid = first.value()["pid"];
  std::uint16_t port = first.value()["port"];
  ASSERT_TRUE(test::wait_until([&] { return ask_server(port).has_value(); }, std::chrono::seconds(30)));
  long helper = (*ask_server(port))["helper"];

  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);  // npm dies; its children live on
  // The list command itself has to notice the death and drop the entry; no stop is sent.
  ASSERT_TRUE(test::wait_until([&] { return backend.call("widgets_list_servers").text == "[]"; }));
  // Dropping the dead entry ended what it had started.
  EXPECT_TRUE(test::wait_until([&] { return !process_running(helper); }));

  auto second = backend.call("widgets_start_server", start);
  ASSERT_TRUE(second.ok) << second.text;
  // A different pid shows that the start launched a new process and was not answered from the old
  // entry.
  EXPECT_NE(second.value()["pid"].get<long>(), pid);
}

TEST(WidgetServers, StopsWithoutServersAndStartFailures) {
  WidgetBackend backend;
  testing::internal::CaptureStdout();
  EXPECT_EQ(backend.call("widgets_stop_server", {{"projectPath", "/projects/none"}}).text, "null");
  EXPECT_EQ(backend.call("widgets_stop_all").text, "null");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Widgets] No widget server running for /projects/none\n"
            "[Widgets] Stopping all widget dev servers (0 running)\n"
            "[Widgets] All 0 widget dev servers stopped\n");

  std::uint16_t preferred = Listener("127.0.0.1").port();
  testing::internal::CaptureStdout();
  auto missing = backend.call("widgets_start_server", {{"projectPath", "/projects/c"},
                                                       {"widgetsPath", kFixture + "/no-such-folder"},
                                                       {"preferredPort", preferred}});
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Failed to start widget dev server: No such file or directory");
  EXPECT_EQ(backend.call("widgets_list_servers").text, "[]");

  // 65436 fits in 16 bits, so it passes as an argument and is refused by the search; 70000 does
  // not fit and is refused while the arguments are read.
  auto too_high = backend.call("widgets_start_server",
                               {{"projectPath", "/projects/c"}, {"widgetsPath", kFixture}, {"preferredPort", 65436}});
  EXPECT_EQ(too_high.text, "No available port found starting from 65436");
  auto not_a_port = backend.call("widgets_start_server",
                                 {{"projectPath", "/projects/c"}, {"widgetsPath", kFixture}, {"preferredPort", 70000}});
  EXPECT_FALSE(not_a_port.ok);
  EXPECT_EQ(not_a_port.text.rfind("Invalid argument 'preferredPort' for command 'widgets_start_server'", 0), 0u);
}

}  // namespace
}  // namespace md
