// Lines a server writes that the exchange cannot take (past the length limit, or unreadable):
// each fails at most the call it can be the reply to, and the replies after it reach their calls.
#include <gtest/gtest.h>

#include "mcp/stdio_messages.h"
#include "stdio_test_support.h"
#include "support/allocation_peak.h"

namespace md::test {
namespace {

using StdioRefusedLines = StdioTest;
using Call = std::shared_ptr<std::optional<Answer>>;

const std::string kScriptedServer = MD_SOURCE_DIR "/tests/fixtures/stdio/scripted_lines_server.js";
constexpr std::size_t k100MiB = std::size_t(100) << 20;
const std::string kOverlong = "Failed to read response: reply line exceeds 67108864 bytes";

std::string reply_line(const std::string& id_json, const std::string& result_json) {
  return R"({"jsonrpc":"2.0","id":)" + id_json + R"(,"result":)" + result_json + "}";
}

// A line of `head`, 100 MiB of "x" and `tail`, written by the server a mebibyte at a time.
json overlong_line(const std::string& head, const std::string& tail) {
  return {{"head", head}, {"bytes", k100MiB}, {"tail", tail}};
}

// The connection to tests/fixtures/stdio/scripted_lines_server.js.
class ScriptedServer {
 public:
  ScriptedServer(Backend& backend, std::string id) : backend_(backend), id_(std::move(id)) {}

  // A call the server leaves waiting until a line answers it.
  Call start(const json& request_id) {
    auto call = backend_.start("mcp_send_message", {{"connectionId", id_}, {"method", "wait"}, {"id", request_id}});
    EXPECT_TRUE(call.has_value());
    return call ? *call : nullptr;
  }
  // The server writes `lines` once the calls `after` have reached it.
  void play(const json& after, const json& lines) {
    auto sent = backend_.call("mcp_send_message", {{"connectionId", id_},
                                                   {"method", "notifications/play"},
                                                   {"params", {{"after", after}, {"lines", lines}}}});
    EXPECT_EQ(sent.text, mcp::kNotificationAnswer);
  }

 private:
  Backend& backend_;
  std::string id_;
};

TEST_F(StdioRefusedLines, AnOverlongLineFailsOnlyTheCallItsHeadNames) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  Call big = server.start("big-A");
  Call second = server.start("B");
  Call third = server.start("C");
  server.play(json::array({"big-A", "B", "C"}),
              json::array({overlong_line(R"({"jsonrpc":"2.0","id":"big-A","result":{"blob":")", R"("}})"),
                           overlong_line(R"({"jsonrpc":"2.0","method":"notifications/message","params":{"data":")",
                                         R"("}})"),
                           reply_line(R"("C")", R"({"n":"C"})"), reply_line(R"("B")", R"({"n":"B"})")}));

  auto refused = backend.wait(big);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->text, kOverlong);
  auto second_answer = backend.wait(second);
  auto third_answer = backend.wait(third);
  ASSERT_TRUE(second_answer && third_answer) << "a reply after the overlong lines was lost";
  EXPECT_EQ(result_of(*second_answer), json({{"n", "B"}}));
  EXPECT_EQ(result_of(*third_answer), json({{"n", "C"}}));
}

// A call that waits alone: lines that cannot be read and cannot be its reply leave it waiting
// for the reply that follows them.
TEST_F(StdioRefusedLines, ALoneCallOutlivesLinesThatCannotBeItsReply) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  struct Case {
    const char* name;
    json line;
  };
  const Case cases[] = {
      {"a notification nested 1,000 deep",
       R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info","data":)" + deep + "}}"},
      {"a server request nested 1,000 deep",
       R"({"jsonrpc":"2.0","id":"srv-1","method":"sampling/createMessage","params":{"messages":)" + deep + "}}"},
      {"a reply whose id cannot be read", reply_line("1e400", "{}")},
      {"an overlong reply to a call nobody made", overlong_line(R"({"jsonrpc":"2.0","id":"nobody","result":")", R"("})")},
  };
  for (const Case& c : cases) {
    Call call = server.start(9);
    server.play(json::array({9}), json::array({c.line, reply_line("9", R"({"own":true})")}));
    auto answer = backend.wait(call);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(result_of(*answer), json({{"own", true}})) << c.name;
  }
}

// The head kept of a refused line is given back, and so is the buffer of a long line once read.
TEST_F(StdioRefusedLines, ALongOrRefusedLineGivesItsBufferBack) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  Call warm = server.start("warm");
  server.play(json::array({"warm"}), json::array({reply_line(R"("warm")", "{}")}));
  ASSERT_TRUE(backend.wait(warm).has_value());

  const std::size_t before = held_bytes();
  ::testing::internal::CaptureStdout();  // the long line's "[MCP RX]" line
  Call big = server.start("big");
  Call after = server.start("after");
  const json long_reply = {{"head", R"({"jsonrpc":"2.0","id":"long","result":")"}, {"bytes", 8 << 20}, {"tail", R"("})"}};
  server.play(json::array({"big", "after"}),
              json::array({overlong_line(R"({"jsonrpc":"2.0","id":"big","result":")", R"("})"), long_reply,
                           reply_line(R"("after")", "{}")}));
  auto refused = backend.wait(big);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->text, kOverlong);
  ASSERT_TRUE(backend.wait(after).has_value());
  (void)::testing::internal::GetCapturedStdout();
  refused.reset();
  big.reset();
  after.reset();
  EXPECT_LT(held_bytes(), before + (4u << 20)) << "held before: " << before;
}

}  // namespace
}  // namespace md::test
