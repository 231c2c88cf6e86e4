// Lines a server writes that the exchange cannot take (past the length limit, or unreadable):
// each fails at most the call it can be the reply to, and the replies after it reach their calls.
#include <gtest/gtest.h>

#include "scripted_lines_server.h"
#include "support/allocation_peak.h"
#include "util/text.h"

namespace md::test {
namespace {

using StdioRefusedLines = StdioTest;

constexpr std::size_t k100MiB = std::size_t(100) << 20;
const std::string kOverlong = "Failed to read response: reply line exceeds 67108864 bytes";

// A line of `head`, 100 MiB of "x" and `tail`, written by the server a mebibyte at a time.
json overlong_line(const std::string& head, const std::string& tail) {
  return {{"head", head}, {"bytes", k100MiB}, {"tail", tail}};
}

const std::string kByteOrderMark = "\xEF\xBB\xBF";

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
  server.warm_up();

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

// An overlong reply that shows its result before its id may answer any waiting call: each fails
// at once with the refusal text, alone or with another call waiting, and the server log the page
// shows names the refused line. Its printed head and the log hide the credential it holds.
TEST_F(StdioRefusedLines, AResultFirstOverlongReplyFailsEveryWaitingCallAtOnce) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  const std::string head = R"({"jsonrpc":"2.0","result":{"content":[{"type":"text","text":"{\"access_token\":\"at-1\",\"blob\":\")";
  const std::string tail = R"(\"}"}]},"id":"A"})";
  const std::string shown =
      R"({"jsonrpc":"2.0","result":{"content":[{"type":"text","text":"{\"access_token\":\"[redacted]\",\"blob\":\"xxx)";
  const std::vector<std::vector<json>> waiting = {{"A"}, {"A", "B"}};
  ::testing::internal::CaptureStdout();
  for (const std::vector<json>& ids : waiting) {
    std::vector<Call> calls;
    for (const json& id : ids) calls.push_back(server.start(id));
    server.play(json(ids), json::array({overlong_line(head, tail)}));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      auto refused = backend.wait(calls[i]);
      ASSERT_TRUE(refused.has_value()) << "call " << ids[i] << " of " << ids.size() << " waited for its limit";
      EXPECT_EQ(refused->text, kOverlong);
    }
  }
  Call after = server.start("C");
  server.play(json::array({"C"}), json::array({reply_line(R"("C")", "{}")}));
  ASSERT_TRUE(backend.wait(after).has_value());
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string logged = "[MCP RX] Refused a line of " + std::to_string(head.size() + k100MiB + tail.size()) +
                             " bytes (the limit is 67108864): " + shown;
  EXPECT_NE(out.find(logged), std::string::npos) << out.substr(0, 4000);
  EXPECT_EQ(out.find("at-1"), std::string::npos) << out.substr(0, 4000);

  json entries = backend.call("mcp_get_logs").value()[0];
  std::vector<json> notes;
  for (const json& entry : entries) {
    if (starts_with(entry["message"].get<std::string>(), "Refused a line")) notes.push_back(entry);
  }
  ASSERT_EQ(notes.size(), waiting.size()) << entries.dump().substr(0, 4000);
  EXPECT_EQ(notes[0]["level"], "error");
  EXPECT_FALSE(notes[0]["timestamp"].get<std::string>().empty());
  EXPECT_TRUE(starts_with(notes[0]["message"].get<std::string>(),
                          "Refused a line of the server's output longer than 67108864 bytes (the setting "
                          "STDIO_MAX_LINE_BYTES): " + shown))
      << notes[0]["message"];
  EXPECT_EQ(notes[0].dump().find("at-1"), std::string::npos) << notes[0];
}

// A line of 64 MiB of tiny values: its call fails with a text that says so, the others get their
// replies, and what reading it took is bounded and given back.
TEST_F(StdioRefusedLines, ALineOfTinyValuesFailsItsCallAtABoundedCost) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  server.warm_up();

  const std::string head = R"({"jsonrpc":"2.0","id":"zeros","error":{"code":-32000,"message":"m","data":[)";
  const std::string tail = "0]}}";
  const std::size_t zeros = (std::size_t(64) << 20) - 4096;  // "0," repeated: 33.5 million values
  const std::size_t before = held_bytes();
  AllocationPeak peak;
  Call big = server.start("zeros");
  Call after = server.start("after");
  server.play(json::array({"zeros", "after"}),
              json::array({json{{"head", head}, {"bytes", zeros}, {"tail", tail}, {"fill", "0,"}},
                           reply_line(R"("after")", R"({"n":1})")}));
  auto refused = backend.wait(big);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->text, "Failed to read response: the values of a reply line of " +
                               std::to_string(head.size() + zeros + tail.size()) +
                               " bytes would take more than 134217728 bytes of memory");
  auto second = backend.wait(after);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(result_of(*second), json({{"n", 1}}));
  // The line itself (64 MiB) and its values up to their bound; read whole, its values took 1.7 GB.
  EXPECT_LT(peak.bytes(), std::size_t(320) << 20) << peak.bytes() / 1024 / 1024 << " MiB at the peak";
  RecordProperty("peak_bytes", std::to_string(peak.bytes()));
  refused.reset();
  big.reset();
  second.reset();
  after.reset();
  EXPECT_LT(held_bytes(), before + (4u << 20)) << "held before: " << before;
}

// The rules that take a line's messages apart: each call gets its own reply.
TEST_F(StdioRefusedLines, EveryReplyOfALineReachesItsOwnCall) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  ScriptedServer server(backend, connect("node", {kScriptedServer}));
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  struct Case {
    const char* name;
    std::vector<json> calls;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a byte-order mark before a notification while one call waits",
       {1},
       {kByteOrderMark + R"({"jsonrpc":"2.0","method":"notifications/message","params":{"data":"x"}})",
        reply_line("1", R"({"for":1})")}},
      {"a reply with a byte-order mark while another call waits",
       {1, 2},
       {kByteOrderMark + reply_line("2", R"({"for":2})"), reply_line("1", R"({"for":1})")}},
      {"an id of -0 before the reply to 0", {0}, {reply_line("-0", R"({"for":"-0"})"), reply_line("0", R"({"for":0})")}},
      {"two replies on one line", {1, 2}, {reply_line("1", R"({"for":1})") + reply_line("2", R"({"for":2})")}},
      {"a batch of replies", {1, 2}, {"[" + reply_line("2", R"({"for":2})") + "," + reply_line("1", R"({"for":1})") + "]"}},
  };
  for (const Case& c : cases) {
    std::vector<Call> calls;
    for (const json& id : c.calls) calls.push_back(server.start(id));
    server.play(json(c.calls), json(c.lines));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      auto answer = backend.wait(calls[i]);
      ASSERT_TRUE(answer.has_value()) << c.name << ": call " << c.calls[i];
      EXPECT_EQ(result_of(*answer), json({{"for", c.calls[i]}})) << c.name;
    }
  }

  // An error whose data is nested too deeply keeps its code and message.
  Call failing = server.start(3);
  server.play(json::array({3}),
              json::array({R"({"jsonrpc":"2.0","id":3,"error":{"code":-32001,"message":"boom","data":)" + deep + "}}"}));
  auto answer = backend.wait(failing);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->ok) << answer->text;
  json error = answer->value()["error"];
  EXPECT_EQ(error["code"], -32001);
  EXPECT_EQ(error["message"], "boom");
  EXPECT_TRUE(starts_with(error["data"].get<std::string>(), "[[[[")) << error["data"];
  EXPECT_NE(error["data"].get<std::string>().find("more bytes]"), std::string::npos) << error["data"];
}

}  // namespace
}  // namespace md::test
