/*
 * Pins the set of commands and the way the dispatcher runs them. The expected table is compared
 * with command_table() in both directions, so adding, removing or changing the mode of a command
 * fails until this table agrees. The remaining tests send commands through a test backend: start()
 * only dispatches and gives an empty result for an unknown name, wait() collects an answer within
 * a time limit, and call() returns the finished answer. A successful answer's text is JSON,
 * whereas a failure's text is the plain message.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "lib/dispatch/command_table.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

// Every command of the application and where it runs.
const std::map<std::string, CommandMode> kExpectedTable = {
    {"browse_directory", CommandMode::sync},
    {"validate_project", CommandMode::sync},
    {"start_mcp_server", CommandMode::sync},
    {"start_widget_server", CommandMode::sync},
    {"stop_servers", CommandMode::sync},
    {"open_in_finder", CommandMode::sync},
    {"open_in_terminal", CommandMode::sync},
    {"get_studio_port", CommandMode::sync},
    {"set_csp_mode", CommandMode::sync},
    {"get_csp_mode", CommandMode::sync},
    {"open_external_url", CommandMode::sync},
    {"get_home_dir", CommandMode::sync},
    {"get_app_version", CommandMode::sync},
    {"get_oauth_redirect_uri", CommandMode::sync},
    {"is_desktop_app", CommandMode::sync},
    {"mcp_list_connections", CommandMode::sync},
    {"mcp_connect_stdio", CommandMode::sync},
    {"mcp_send_message", CommandMode::async},
    {"mcp_disconnect", CommandMode::sync},
    {"load_project_env", CommandMode::sync},
    {"scrape_env_vars", CommandMode::sync},
    {"http_proxy", CommandMode::async_long},
    {"mcp_get_logs", CommandMode::sync},
    {"mcp_clear_logs", CommandMode::sync},
    {"get_oauth_discovery", CommandMode::sync},
    {"get_all_oauth_discoveries", CommandMode::sync},
    {"mcp_connect_http", CommandMode::async_long},
    {"mcp_http_send", CommandMode::async_long},
    {"mcp_http_disconnect", CommandMode::async_long},
    {"check_nodejs_installed", CommandMode::sync},
    {"get_nodejs_setup_status", CommandMode::sync},
    {"needs_nodejs_download", CommandMode::sync},
    {"check_project_prerequisites", CommandMode::sync},
    {"run_diagnostics", CommandMode::sync},
    {"check_system_environment", CommandMode::sync},
    {"detect_installed_ides", CommandMode::sync},
    {"open_in_ide", CommandMode::sync},
    {"download_nodejs", CommandMode::async_long},
    {"install_project_dependencies", CommandMode::async_long},
    {"install_project_dependencies_streaming", CommandMode::async_long},
    {"create_zandor_project", CommandMode::async_long},
    {"verify_zandor_project", CommandMode::async},
    {"widgets_start_server", CommandMode::sync},
    {"widgets_stop_server", CommandMode::sync},
    {"widgets_stop_all", CommandMode::sync},
    {"widgets_list_servers", CommandMode::sync},
    {"start_file_watcher", CommandMode::sync},
    {"stop_file_watcher", CommandMode::sync},
    {"stop_all_file_watchers", CommandMode::sync},
    {"is_watching_project", CommandMode::sync},
    {"get_watched_projects", CommandMode::sync},
    {"prepare_deployment_package", CommandMode::sync},
    {"remove_deployment_package", CommandMode::sync},
    {"generate_from_spec", CommandMode::async_long},
};

// Commands whose features have not landed yet; each feature removes its names when it adds them.
const std::set<std::string> kNotYetBuilt = {};

TEST(CommandTable, NamesAndModesAreTheApplications) {
  // A std::map silently drops repeated keys from its initializer, so the count also catches a name
  // entered twice above. It has to be changed along with the table.
  EXPECT_EQ(kExpectedTable.size(), 54u);
  std::set<std::string> built;
  for (const auto& [name, entry] : command_table()) {
    built.insert(name);
    auto expected = kExpectedTable.find(name);
    // This has to be an ASSERT, because the next check dereferences the iterator.
    ASSERT_NE(expected, kExpectedTable.end()) << name << " is not a command of the application";
    EXPECT_EQ(static_cast<int>(entry.mode), static_cast<int>(expected->second)) << name;
    // Together with the loop below, this means each expected name is either built or listed as not
    // yet built, but not both.
    EXPECT_EQ(kNotYetBuilt.count(name), 0u) << name << " is built: remove it from kNotYetBuilt";
  }
  for (const auto& [name, mode] : kExpectedTable) {
    EXPECT_TRUE(built.count(name) || kNotYetBuilt.count(name)) << name << " is missing";
  }
}

// Differences in case, a trailing space, a mere prefix and the empty name are all unknown
// commands. The last check shows that the backend does accept a correct name.
TEST(Dispatcher, MatchesNamesExactly) {
  test::Backend backend;
  for (const char* name : {"Browse_directory", "browse_directory ", "browse", "", "BROWSE_DIRECTORY"}) {
    EXPECT_FALSE(backend.start(name).has_value()) << name;
  }
  EXPECT_TRUE(backend.start("get_app_version").has_value());
}

// The message joins the command name with the key and reason of the failed read, and a missing key
// is worded differently from a value of the wrong type.
TEST(Dispatcher, ArgumentErrorsNameTheCommandAndTheKey) {
  test::Backend backend;
  auto missing = backend.call("browse_directory", json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Invalid argument 'path' for command 'browse_directory': missing required key");
  auto wrong = backend.call("set_csp_mode", {{"mode", 1}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.text, "Invalid argument 'mode' for command 'set_csp_mode': expected a string, found an integer");
}

TEST(Dispatcher, ExtraKeysAreIgnored) {
  test::Backend backend;
  auto a = backend.call("get_app_version", {{"unused", 1}});
  ASSERT_TRUE(a.ok);
  // The answer is JSON text, so a string keeps its quotation marks while a number such as 3000 has
  // none.
  EXPECT_EQ(a.text, "\"3.1.3\"");
  EXPECT_EQ(backend.call("get_studio_port").text, "3000");
  EXPECT_EQ(backend.call("is_desktop_app").text, "true");
  EXPECT_EQ(backend.call("get_oauth_redirect_uri").text, "\"marrowdesk://oauth/callback\"");
  EXPECT_EQ(backend.call("mcp_list_connections").text, "[]");
}

// Opening a pipe for reading blocks until someone opens it for writing, which holds the first
// command at a known point for as long as the test wants. If commands ran on the calling thread,
// start() would not return and the test would hang.
TEST(Dispatcher, SyncCommandsRunOneAtATimeOffTheCallingThread) {
  // A package.json that is a pipe with no writer blocks the project check until written to.
  test::TempDir dir;
  dir.mkdir("project/src");
  std::string fifo = (dir / "project/package.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // Declared after dir, so it is destroyed first, while the folder its commands read still exists.
  test::Backend backend;
  auto slow = backend.start("browse_directory", {{"path", dir.path().string()}});
  ASSERT_TRUE(slow.has_value());  // dispatch returned although the command is blocked
  auto next = backend.start("get_app_version");
  ASSERT_TRUE(next.has_value());
  // The version command needs no file and would answer at once if it ran in parallel. An empty
  // result after 200 ms shows that it waits for the blocked one.
  EXPECT_FALSE(backend.wait(*next, std::chrono::milliseconds(200)).has_value());  // queued behind

  // Opening the pipe for writing blocks as well until the reader has it open, so this is done on
  // its own thread and the test can go on to wait for the answers.
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    // The write leaves out the terminating zero byte, and closing the pipe afterwards gives the
    // reader its end of file.
    const char content[] = R"({"dependencies":{"@quellwork/core":"1"}})";
    (void)!::write(fd, content, sizeof content - 1);
    ::close(fd);
  });

  auto first = backend.wait(*slow);
  auto second = backend.wait(*next);
  // Joined before the ASSERT, which may return early: destroying a thread that is still joinable
  // ends the whole process.
  writer.join();
  ASSERT_TRUE(first && second);
  // True only if the manifest text sent through the pipe was really read.
  EXPECT_TRUE(first->value()["contents"][0]["is_zandor_project"].get<bool>());
  EXPECT_EQ(second->text, "\"3.1.3\"");
}

}  // namespace
}  // namespace md
