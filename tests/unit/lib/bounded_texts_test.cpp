/*
 * Calls backend commands with arguments of a million bytes and checks that none of the text they
 * produce repeats more than a short excerpt. Each call goes through call_and_listen, which gathers
 * the answer, both output streams and the events, and expect_bounded then searches all four. The
 * first test covers commands that mostly fail early on their argument, the second a request that
 * gets as far as a running server.
 */
#include <gtest/gtest.h>

#include "support/dispatch_support.h"

namespace md {
namespace {

// Every text the backend builds from a caller's value quotes at most 200 bytes of it and names
// the size of the cut: in answers, in log lines and in events.
const std::string kLong(1000 * 1000, 'x');
// 1,000,000 bytes less the 200 that are quoted leaves the 999800 named here.
const std::string kExcerpt = std::string(200, 'x') + "\u2026 [999800 more bytes]";

// All that one call let out, kept by channel so that a failure can name the one that was too long.
struct Said {
  test::Answer answer;
  std::string out, err, events;
};

// Both captures must begin before the call and be read after it, since reading one also ends it.
// The events are all those the backend holds, so a backend used before would add its earlier ones.
Said call_and_listen(test::Backend& backend, const std::string& command, const json& args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Said said;
  said.answer = backend.call(command, args);
  said.out = testing::internal::GetCapturedStdout();
  said.err = testing::internal::GetCapturedStderr();
  // The space and the line feed keep excerpts of neighbouring parts from joining into a run of
  // more than 200.
  for (const auto& event : backend.app->events()) said.events += event.event + " " + event.payload + "\n";
  return said;
}

// Looks for a run of 201, one more than an excerpt may hold. Several excerpts in one text pass, as
// other characters stand between them; the limit of 4096 bytes keeps their sum small in the
// answer.
void expect_bounded(const Said& said, const std::string& what) {
  const std::string too_long(201, 'x');
  EXPECT_EQ(said.answer.text.find(too_long), std::string::npos) << what << ": " << said.answer.text.size() << " bytes";
  EXPECT_LT(said.answer.text.size(), 4096u) << what;
  EXPECT_EQ(said.out.find(too_long), std::string::npos) << what << ": " << said.out.size() << " bytes of output";
  EXPECT_EQ(said.err.find(too_long), std::string::npos) << what << ": " << said.err.size() << " bytes of errors";
  EXPECT_EQ(said.events.find(too_long), std::string::npos) << what << ": " << said.events.size() << " bytes of events";
}

TEST(BoundedTexts, CommandsCalledWithAMegabyteArgument) {
  test::TempDir folder;
  // A real folder for the commands that should fail on another argument, such as the unknown IDE.
  const std::string existing = folder.path().string();
  struct Case {
    const char* command;
    json args;
    std::string answer;  // the answer begins with it
  } cases[] = {
      {"browse_directory", {{"path", kLong}}, "Directory does not exist: " + kExcerpt},
      {"mcp_connect_stdio",
       {{"name", kLong}, {"command", kLong}, {"args", {kLong, kLong}}, {"cwd", kLong}},
       "Command '" + kExcerpt + "' not found."},
      {"start_file_watcher", {{"projectPath", kLong}}, "Project path does not exist: " + kExcerpt},
      {"mcp_send_message", {{"connectionId", kLong}, {"method", "ping"}}, "Connection not found: " + kExcerpt},
      {"mcp_http_send", {{"connectionId", kLong}, {"method", "ping"}}, "HTTP connection not found: " + kExcerpt},
      {"mcp_connect_http", {{"url", "http://127.0.0.1:9/" + kLong}}, ""},
      {"http_proxy", {{"url", "http://127.0.0.1:9/"}, {"method", kLong}}, "Unsupported HTTP method: " + kExcerpt},
      {"open_in_ide", {{"ide", kLong}, {"projectPath", existing}}, "Unknown IDE: " + kExcerpt},
      {"open_in_terminal", {{"path", kLong}}, "Failed to open Command Prompt: Not a folder: " + kExcerpt},
      {"open_external_url", {{"url", "ftp://" + kLong}}, "Failed to open URL: only http"},
      {"remove_deployment_package", {{"packagePath", kLong}}, "Not a deployment package: " + kExcerpt},
      {"widgets_start_server", {{"projectPath", kLong}, {"widgetsPath", kLong}, {"preferredPort", 0}},
       "Failed to start widget dev server: "},
      {"widgets_stop_server", {{"projectPath", kLong}}, "null"},
      {"create_zandor_project", {{"projectName", kLong}, {"template", kLong}, {"directory", existing + "/" + kLong}},
       "Failed to create directory: "},
      {"validate_project", {{"path", kLong}}, "{\"is_valid\":false"},
      {"load_project_env", {{"projectPath", kLong}}, ""},
      {"is_watching_project", {{"projectPath", kLong}}, "false"},
      {kLong.c_str(), json::object(), "Unknown command: " + kExcerpt},
  };
  for (const auto& c : cases) {
    // A new backend for each case, so that the events belong to one command.
    test::Backend backend;
    backend.app_state().file_watcher.app_handle.with([&](auto& slot) { slot = backend.app; });
    // The last command is itself a million bytes long and would otherwise fill the failure
    // messages.
    std::string name = std::string(c.command).substr(0, 40);
    Said said = call_and_listen(backend, c.command, c.args);
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // answer.
    EXPECT_EQ(said.answer.text.rfind(c.answer, 0), 0u) << name << ": " << said.answer.text.substr(0, 400);
    expect_bounded(said, name);
  }
}

// A live connection whose server reads every request and never answers.
TEST(BoundedTexts, AMegabyteMethodOnALiveConnection) {
  // Shortens the wait for a reply that never comes to 300 milliseconds.
  test::ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "300");
  test::Backend backend;
  // cat empties the pipe; a server that did not read would block the write of a message this
  // large, and the call would not get to its timeout.
  auto connected = backend.call("mcp_connect_stdio", {{"name", "silent"}, {"command", "sh"},
                                                      {"args", {"-c", "cat > /dev/null"}}});
  ASSERT_TRUE(connected.ok) << connected.text;
  std::string id = connected.value();
  Said said = call_and_listen(backend, "mcp_send_message",
                              {{"connectionId", id}, {"method", kLong}, {"params", {{"content", kLong}}}});
  EXPECT_EQ(said.answer.text.rfind("Timeout waiting for response to '" + kExcerpt + "'", 0), 0u)
      << said.answer.text.substr(0, 400);
  expect_bounded(said, "mcp_send_message");
  // Shows that the request was logged at all, as a missing log line would also pass the check for
  // length.
  EXPECT_NE(said.out.find("[MCP TX] {"), std::string::npos);
  backend.call("mcp_disconnect", {{"connectionId", id}});
}

}  // namespace
}  // namespace md
