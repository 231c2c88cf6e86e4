#include <gtest/gtest.h>

#include "stdio_test_support.h"

namespace md::test {
namespace {

using ServerLogFixture = StdioTest;

// Bytes as the Latin-1 text the fixture turns back into the same bytes.
std::string latin1(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

TEST_F(ServerLogFixture, ErrorStreamBecomesTheServerLogAndTheDiscovery) {
  backend.app_state().mcp_app_handle.with([&](auto& handle) { handle = backend.app; });
  TempDir project;
  const std::string path = project.path().string();
  std::string id = connect_fake({}, {{"cwd", path}});

  const std::string record =
      R"({"type":"oauth","port":4000,"resourceUri":"http://localhost:4000","authorizationServers":["http://as"],)"
      R"("scopesSupported":[],"wellKnownEndpoints":{"authorizationServer":"http://as/m","protectedResource":"http://r/m"}})";
  const std::string long_line = "Warning: " + std::string(12 * 1024, 'w');
  json chunks = json::array({
      latin1("plain start\n  \n[ERROR] broken\r\nZANDOR_LOG::{\"level\":\"debug\",\"message\":\"struct"),
      latin1("ured\",\"timestamp\":\"t1\"}\n" + long_line + "\ncaf\xC3"),
      latin1("\xA9 done\n[QUELLWORK_OAUTH]" + record.substr(0, 40)),
      latin1(record.substr(40) + "[/QUELLWORK_OAUTH]\nno line feed at the end"),
  });
  EXPECT_EQ(result_of(send(id, "stderr", {{"chunks", chunks}, {"pauseMs", 50}})), json({{"written", 4}}));
  // The last line is flushed when the stream ends.
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");

  json logs;
  ASSERT_TRUE(wait_until([&] {
    logs = backend.call("mcp_get_logs").value();
    return logs[1] == 7;
  })) << logs.dump();
  struct Expected {
    std::string level, message;
  };
  const Expected expected[] = {{"info", "fake server ready"}, {"info", "plain start"},
                               {"error", "broken"},           {"debug", "structured"},
                               {"warn", std::string(12 * 1024, 'w')}, {"info", "caf\xC3\xA9 done"},
                               {"info", "no line feed at the end"}};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(logs[0][i]["level"], expected[i].level) << i;
    EXPECT_EQ(logs[0][i]["message"], expected[i].message) << i;
    EXPECT_EQ(logs[0][i]["project_path"], path) << i;
  }
  EXPECT_EQ(logs[0][3]["timestamp"], "t1");

  EXPECT_EQ(backend.call("get_all_oauth_discoveries").value(), json({{path, json::parse(record)}}));
  EXPECT_EQ(backend.call("get_oauth_discovery", {{"projectPath", path}}).value(), json::parse(record));
  EXPECT_EQ(backend.call("get_oauth_discovery", {{"projectPath", "/elsewhere"}}).text, "null");
  auto events = backend.app->events_named("oauth-discovery");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(json::parse(events[0].payload), json({{"projectPath", path}, {"discovery", json::parse(record)}}));
}

}  // namespace
}  // namespace md::test
