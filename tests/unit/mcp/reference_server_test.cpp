/*
 * Runs one whole session against the Node reference server over standard input and output:
 * connect, initialise, list and call tools, ping, disconnect. The steps share one connection and
 * follow the protocol's order, with `initialize` and its notification ahead of other requests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mcp/stdio_messages.h"
#include "stdio_test_support.h"

namespace md::test {
namespace {

using ReferenceServer = StdioTest;

std::vector<std::string> tool_names(const json& result) {
  std::vector<std::string> names;
  for (const json& tool : result["tools"]) names.push_back(tool["name"].get<std::string>());
  return names;
}

TEST_F(ReferenceServer, FullSessionOverStdio) {
  // The variable has to be set before the settings are reloaded, and both before connecting, for
  // the shorter grace period to apply to this session.
  ScopedEnv grace("MARROWDESK_STDIO_DISCONNECT_GRACE_MS", "500");
  shell::reload_settings();
  std::string id = connect("node", {reference_server_script(), "stdio"});
  long pid = server_pid(id);

  json init = result_of(send(id, "initialize",
                             {{"protocolVersion", "2024-11-05"},
                              {"capabilities", json::object()},
                              {"clientInfo", {{"name", "Marrowdesk"}, {"version", "1.0.0"}}}},
                             1));
  EXPECT_EQ(init["protocolVersion"], "2024-11-05");
  // A notification has no reply from the server, so the backend answers with a fixed text.
  EXPECT_EQ(send(id, "notifications/initialized").text, mcp::kNotificationAnswer);

  auto names = tool_names(result_of(send(id, "tools/list")));
  EXPECT_EQ(names.size(), 13u);
  EXPECT_NE(std::find(names.begin(), names.end(), "simulate-research-query"), names.end());

  json logging = result_of(send(id, "tools/call", {{"name", "toggle-simulated-logging"}, {"arguments", json::object()}}));
  EXPECT_EQ(logging["content"][0]["type"], "text");

  // The progress token invites progress notifications while the call runs; the final reply must
  // still reach this request.
  json progress = result_of(send(id, "tools/call",
                                 {{"name", "trigger-long-running-operation"},
                                  {"arguments", {{"duration", 1}, {"steps", 4}}},
                                  {"_meta", {{"progressToken", "p-1"}}}}));
  EXPECT_EQ(progress["content"][0]["text"], "Long running operation completed. Duration: 1 seconds, Steps: 4.");

  // Listing again shows that the session still answers after the long call, with the same tools in
  // the same order.
  EXPECT_EQ(tool_names(result_of(send(id, "tools/list"))), names);
  EXPECT_EQ(result_of(send(id, "ping")), json::object());

  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  EXPECT_TRUE(wait_until([&] { return process_gone(pid); }, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace md::test
