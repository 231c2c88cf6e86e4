/*
 * Drives a fake server process whose error stream is split awkwardly, shared between connections
 * or flooded, and checks what arrives in the log and the discovery records. Text travels from the
 * child through the connection's stderr reader into backend state, which the tests query by
 * command. Log lines arrive asynchronously, so each test polls until the log's position reaches
 * the expected total before it looks at entries.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>

#include "mcp/server_log.h"
#include "stdio_test_support.h"

namespace md::test {
namespace {

using ServerLogFixture = StdioTest;

TEST_F(ServerLogFixture, ErrorStreamBecomesTheServerLogAndTheDiscovery) {
  // Must happen before connecting, so that the discovery event reaches the application whose
  // events are checked at the end.
  backend.app_state().mcp_app_handle.with([&](auto& handle) { handle = backend.app; });
  TempDir project;
  const std::string path = project.path().string();
  std::string id = connect_fake({}, {{"cwd", path}});

  const std::string record =
      R"({"type":"oauth","port":4000,"resourceUri":"http://localhost:4000","authorizationServers":["http://as"],)"
      R"("scopesSupported":[],"wellKnownEndpoints":{"authorizationServer":"http://as/m","protectedResource":"http://r/m"}})";
  const std::string long_line = "Warning: " + std::string(12 * 1024, 'w');
  // The cuts fall where a reader could go wrong: inside a JSON string, between the two UTF-8 bytes
  // of é, and 40 bytes into the discovery record. The line of two spaces yields no entry.
  json chunks = json::array({
      latin1("plain start\n  \n[ERROR] broken\r\nZANDOR_LOG::{\"level\":\"debug\",\"message\":\"struct"),
      latin1("ured\",\"timestamp\":\"t1\"}\n" + long_line + "\ncaf\xC3"),
      latin1("\xA9 done\n[QUELLWORK_OAUTH]" + record.substr(0, 40)),
      latin1(record.substr(40) + "[/QUELLWORK_OAUTH]\nno line feed at the end"),
  });
  EXPECT_EQ(result_of(send(id, "stderr", {{"chunks", chunks}, {"pauseMs", 50}})), json({{"written", 4}}));
  // The last line is flushed when the stream ends.
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");

  // Declared outside the lambda so that the last answer is still there for the failure message and
  // the checks below.
  json logs;
  ASSERT_TRUE(wait_until([&] {
    logs = backend.call("mcp_get_logs").value();
    // Seven entries are the ready line, five finished lines and the unfinished tail. The blank
    // line and the discovery block add none.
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
  // The structured line brings its own timestamp, which is kept as written.
  EXPECT_EQ(logs[0][3]["timestamp"], "t1");

  EXPECT_EQ(backend.call("get_all_oauth_discoveries").value(), json({{path, json::parse(record)}}));
  EXPECT_EQ(backend.call("get_oauth_discovery", {{"projectPath", path}}).value(), json::parse(record));
  EXPECT_EQ(backend.call("get_oauth_discovery", {{"projectPath", "/elsewhere"}}).text, "null");
  auto events = backend.app->events_named("oauth-discovery");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(json::parse(events[0].payload), json({{"projectPath", path}, {"discovery", json::parse(record)}}));
}

// Servers started without a folder share the log: each line names the connection and the server
// that wrote it.
TEST_F(ServerLogFixture, LinesWithoutAProjectNameTheirConnectionAndServer) {
  std::string alpha = connect_fake({}, {{"name", "alpha"}});
  std::string beta = connect_fake({}, {{"name", "beta"}});
  EXPECT_EQ(result_of(send(beta, "stderr", {{"chunks", {"from beta\n"}}})), json({{"written", 1}}));

  json logs;
  ASSERT_TRUE(wait_until([&] {
    logs = backend.call("mcp_get_logs").value();
    // One ready line from each server, plus the line that beta was told to write.
    return logs[1] == 3;
  })) << logs.dump();
  // The two servers write independently, so their order relative to each other is not fixed.
  // Grouping by connection leaves just the order within one server to compare.
  std::map<std::string, std::vector<std::string>> by_connection;
  for (const json& entry : logs[0]) {
    EXPECT_FALSE(entry.contains("project_path")) << entry.dump();
    const std::string id = entry.value("connection_id", "");
    EXPECT_EQ(entry.value("server_name", ""), id == alpha ? "alpha" : "beta") << entry.dump();
    by_connection[id].push_back(entry["message"]);
  }
  EXPECT_EQ(by_connection[alpha], std::vector<std::string>({"fake server ready"}));
  EXPECT_EQ(by_connection[beta], std::vector<std::string>({"fake server ready", "from beta"}));
}

// `ru_maxrss` is a high-water mark, in KiB on Linux, that does not fall when memory is freed. The
// difference between two readings therefore also shows short-lived peaks.
long peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Long lines, a line with no line feed and a record nested 30,000 levels deep (under the line cap,
// so the reader sees it whole): each entry keeps at most its first 64 KiB, the record is refused,
// and the studio's memory stays bounded.
TEST_F(ServerLogFixture, HostileErrorStreamsKeepMemoryBounded) {
  const long before = peak_resident_kib();
  std::string id = connect_fake();
  const std::size_t line_bytes = 1024 * 1024, tail_bytes = 200 * 1024;
  json params = {{"lines", 300}, {"lineBytes", line_bytes}, {"depth", 30000}, {"tailBytes", tail_bytes}};
  EXPECT_EQ(result_of(send(id, "stderr-flood", params)), json({{"flooded", true}}));
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");

  json logs;
  ASSERT_TRUE(wait_until([&] {
    // Reading from position 300 returns just the last two entries, which keeps each poll's answer
    // small. The ready line is entry 1 and the long lines are 2 to 301, so these two are the final
    // long line and the tail.
    logs = backend.call("mcp_get_logs", {{"sinceIndex", 300}}).value();
    return logs[1] == 302;  // the ready line, 300 long lines and the tail; the record is refused
  }, std::chrono::seconds(120))) << logs[1];
  const std::string kept(mcp::kMaxLogLineBytes, 'x');
  auto last_long = backend.call("mcp_get_logs", {{"sinceIndex", 300}}).value()[0];
  ASSERT_EQ(last_long.size(), 2u);
  // The mark gives the number of bytes dropped, not the original length: with a 64 KiB limit, a
  // line of 1048576 bytes reports 983040.
  EXPECT_EQ(last_long[0]["message"], kept + mcp::truncation_mark(line_bytes - mcp::kMaxLogLineBytes));
  EXPECT_EQ(last_long[1]["message"],
            std::string(mcp::kMaxLogLineBytes, 't') + mcp::truncation_mark(tail_bytes - mcp::kMaxLogLineBytes));
  EXPECT_EQ(mcp::truncation_mark(5), "\u2026 [truncated 5 bytes]");

  // 300 MiB were written; far less than that may stay.
  EXPECT_LT(peak_resident_kib() - before, 150 * 1024);
}

}  // namespace
}  // namespace md::test
