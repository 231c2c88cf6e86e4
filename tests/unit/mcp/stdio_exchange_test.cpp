#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

#include "mcp/stdio_messages.h"
#include "stdio_test_support.h"
#include "util/text.h"

namespace md::test {
namespace {

using StdioExchange = StdioTest;

TEST_F(StdioExchange, NotificationsAndStrayLinesNeverTakeAReplysPlace) {
  std::string id = connect_fake();
  // The server writes a notification, a line that is not JSON, a blank line and a progress
  // notification before its reply: the line that is not JSON fails the one waiting call.
  auto chatty = send(id, "chatty");
  EXPECT_FALSE(chatty.ok);
  EXPECT_TRUE(starts_with(chatty.text, "Failed to parse response 'this line is not JSON': ")) << chatty.text;
  EXPECT_EQ(result_of(send(id, "echo", {{"n", 1}}))["params"], json({{"n", 1}}));
}

// Replies with bytes that are not UTF-8 still reach their call; a line that cannot be read as
// JSON fails the call that waits alone at once.
TEST_F(StdioExchange, RepliesWithFaultyBytesSettleTheirCall) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "30000");
  shell::reload_settings();
  std::string id = connect_fake();
  auto invalid = send(id, "raw-reply", {{"latin1", latin1(R"({"jsonrpc":"2.0","id":{id},"result":{"t":"a)"
                                                           "\xFF\xC3" R"(b"}})")}});
  EXPECT_EQ(result_of(invalid)["t"], "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");

  const std::string with_nul(R"({"jsonrpc":"2.0","id":{id},"result":"a)" "\0" R"(b"})", 42);
  auto nul = send(id, "raw-reply", {{"latin1", with_nul}});
  EXPECT_FALSE(nul.ok);
  EXPECT_TRUE(starts_with(nul.text, R"(Failed to parse response '{"jsonrpc":"2.0","id":")")) << nul.text;
  EXPECT_EQ(result_of(send(id, "echo", {{"n", 2}}))["params"], json({{"n", 2}}));
}

// Replies that arrive together each reach their own call.
TEST_F(StdioExchange, CallsInFlightTogetherGetTheirOwnReplies) {
  std::string id = connect_fake();
  std::vector<std::shared_ptr<std::optional<Answer>>> calls;
  auto request_id = [](int n) { return n % 2 ? json(n) : json("s" + std::to_string(n)); };
  for (int n = 0; n < 16; ++n) {
    auto call = backend.start(
        "mcp_send_message", {{"connectionId", id}, {"method", "echo"}, {"params", {{"n", n}}}, {"id", request_id(n)}});
    ASSERT_TRUE(call.has_value());
    calls.push_back(*call);
  }
  for (int n = 0; n < 16; ++n) {
    auto answer = backend.wait(calls[n]);
    ASSERT_TRUE(answer && answer->ok) << n;
    json reply = answer->value();
    EXPECT_EQ(reply["id"], request_id(n));
    EXPECT_EQ(reply["result"]["params"], json({{"n", n}}));
  }
}

TEST_F(StdioExchange, NotificationGoesOutWithoutIdAndAnswersAtOnce) {
  std::string id = connect_fake();
  auto answer = send(id, "notifications/initialized");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, mcp::kNotificationAnswer);
  EXPECT_EQ(send(id, "notifications/cancelled", {{"requestId", 1}}, "given").text, mcp::kNotificationAnswer);

  // A request without id gets a fresh UUID; absent params are left out, not sent as null.
  auto echo = send(id, "echo");
  ASSERT_TRUE(echo.ok) << echo.text;
  json reply = echo.value();
  std::string uuid = reply["id"].get<std::string>();
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(reply["result"]["raw"], R"({"jsonrpc":"2.0","id":")" + uuid + R"(","method":"echo"})");
  EXPECT_EQ(result_of(send(id, "echo", nullptr, 42))["raw"], R"({"jsonrpc":"2.0","id":42,"method":"echo"})");

  json lines = result_of(send(id, "received"))["lines"];
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
}

TEST_F(StdioExchange, RequestsFromTheServerAreAnswered) {
  std::string id = connect_fake();
  json result = result_of(send(id, "ask-ping"));
  EXPECT_EQ(result["ping"], json::parse(R"({"jsonrpc":"2.0","id":"srv-ping","result":{}})"));
  EXPECT_EQ(result["other"],
            json::parse(R"({"jsonrpc":"2.0","id":"srv-other","error":{"code":-32601,"message":"Method not found"}})"));
}

TEST_F(StdioExchange, AReplyAfterTheLimitIsDroppedNotHandedToTheNextCall) {
  std::string id = connect_fake();
  {
    ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "300");
    shell::reload_settings();
    auto late = send(id, "slow", {{"ms", 800}, {"tag", "late"}});
    EXPECT_FALSE(late.ok);
    EXPECT_TRUE(starts_with(late.text, "Timeout waiting for response to 'slow'")) << late.text;
  }
  shell::reload_settings();
  // The late reply arrives while this call waits, and is not taken for its answer.
  EXPECT_EQ(result_of(send(id, "slow", {{"ms", 1500}, {"tag", "own"}})), json({{"slow", "own"}}));
}

TEST_F(StdioExchange, AServerThatExitsMidCallFailsTheCallWithItsExit) {
  std::string id = connect_fake();
  const std::string ended = "MCP server process ended with exit code 3. Last lines of its error output:\nfake server ready";
  EXPECT_EQ(send(id, "die").text, ended);
  EXPECT_EQ(send(id, "echo").text, ended);
}

// A server that exits at once: every call fails with its exit and its last error lines (each
// quoted in part), the first one and those after the exit was seen.
TEST_F(StdioExchange, AServerThatExitsAtStartNamesItsExitAndLastErrorLines) {
  const std::string lines = "for i in 1 2 3 4 5 6; do echo \"line $i\" >&2; done; printf '%0300d\\n' 0 >&2; ";
  struct Case {
    std::string script, ended;
  };
  const Case cases[] = {
      {lines + "echo 'None of the specified directories are accessible' >&2; exit 1",
       "MCP server process ended with exit code 1. Last lines of its error output:\nline 4\nline 5\nline 6\n" +
           std::string(200, '0') + "\u2026 [100 more bytes]\nNone of the specified directories are accessible"},
      {"echo 'about to stop' >&2; kill -9 $$",
       "MCP server process ended with signal 9 (Killed). Last lines of its error output:\nabout to stop"},
  };
  for (const Case& c : cases) {
    std::string id = connect("sh", {"-c", c.script});
    long pid = server_pid(id);
    EXPECT_EQ(send(id, "initialize").text, c.ended);
    ASSERT_TRUE(wait_until([&] { return process_gone(pid); })) << pid;
    EXPECT_EQ(send(id, "initialize").text, c.ended);
  }
}

TEST_F(StdioExchange, LongCrlfAndFaultyReplies) {
  std::string id = connect_fake();
  const std::size_t size = 1536 * 1024;
  json big = result_of(send(id, "big", {{"bytes", size}}));
  ASSERT_TRUE(big.contains("text"));
  EXPECT_EQ(big["text"].get<std::string>().size(), size);
  EXPECT_EQ(result_of(send(id, "crlf")), json({{"crlf", true}}));
  auto faulty = send(id, "bad-reply", nullptr, "b1");
  EXPECT_FALSE(faulty.ok);
  EXPECT_TRUE(starts_with(faulty.text, R"(Failed to parse response '{"jsonrpc":"2.0","id":"b1","error":{"code":1.5)"))
      << faulty.text;
  auto error_reply = send(id, "no-such-method");
  ASSERT_TRUE(error_reply.ok) << error_reply.text;  // a JSON-RPC error is a reply like any other
  EXPECT_EQ(error_reply.value()["error"]["code"], -32601);
}

TEST_F(StdioExchange, AnOverlongReplyLineFailsTheCallAndIsDroppedAlone) {
  ScopedEnv limit("MARROWDESK_STDIO_MAX_LINE_BYTES", "1048576");
  shell::reload_settings();
  std::string id = connect_fake();
  auto big = send(id, "big", {{"bytes", 3 * 1024 * 1024}});
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(big.text, "Failed to read response: reply line exceeds 1048576 bytes");
  EXPECT_EQ(result_of(send(id, "echo", {{"n", 3}}))["params"], json({{"n", 3}}));
  EXPECT_EQ(result_of(send(id, "big", {{"bytes", 1000}}))["text"].get<std::string>().size(), 1000u);
}

TEST_F(StdioExchange, ASlowCallHoldsUpNoOtherCommand) {
  std::string id = connect_fake();
  auto slow = backend.start("mcp_send_message",
                            {{"connectionId", id}, {"method", "slow"}, {"params", {{"ms", 2000}, {"tag", "slow"}}}});
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(result_of(send(id, "echo", {{"x", 1}}))["params"], json({{"x", 1}}));
  EXPECT_EQ(backend.call("get_app_version").text, "\"3.1.3\"");
  EXPECT_FALSE(backend.wait(*slow, std::chrono::milliseconds(0)).has_value());  // still waiting
  auto answer = backend.wait(*slow);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->value()["result"], json({{"slow", "slow"}}));
}

// A server that stops reading: a call that cannot be written at once neither holds up its caller
// (the page's thread) nor lets a later, shorter call overtake it.
TEST_F(StdioExchange, AServerThatStopsReadingHoldsUpNoCaller) {
  TempDir dir;
  const auto resume = dir / "resume";
  std::string id = connect_fake();
  EXPECT_EQ(result_of(send(id, "pause-input", {{"until", resume.string()}})), json({{"paused", true}}));

  const std::string filler(2 * 1024 * 1024, 'f');  // far more than the pipe holds
  auto started = std::async(std::launch::async, [&] {
    auto big = backend.start("mcp_send_message",
                             {{"connectionId", id}, {"method", "echo"}, {"params", {{"filler", filler}}}});
    auto small = backend.start("mcp_send_message", {{"connectionId", id}, {"method", "echo"}, {"params", {{"n", 2}}}});
    return std::make_pair(*big, *small);
  });
  const bool returned = started.wait_for(scaled(std::chrono::seconds(10))) == std::future_status::ready;
  dir.write("resume", "");
  ASSERT_TRUE(returned) << "starting a call waited for the server";
  auto [big, small] = started.get();
  EXPECT_FALSE(backend.wait(big, std::chrono::milliseconds(0)).has_value());

  auto big_answer = backend.wait(big);
  auto small_answer = backend.wait(small);
  ASSERT_TRUE(big_answer && small_answer);
  EXPECT_EQ(result_of(*big_answer)["params"]["filler"].get<std::string>().size(), filler.size());
  EXPECT_EQ(result_of(*small_answer)["params"], json({{"n", 2}}));
  json lines = result_of(send(id, "received"))["lines"];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].get<std::string>().find("filler"), std::string::npos);  // in the order sent
  EXPECT_EQ(json::parse(lines[2].get<std::string>())["params"], json({{"n", 2}}));
}

TEST_F(StdioExchange, DisconnectEndsAServerThatNeverReadsItsInput) {
  ScopedEnv grace("MARROWDESK_STDIO_DISCONNECT_GRACE_MS", "300");
  shell::reload_settings();
  TempDir dir;
  std::string id = connect_fake();
  long server = server_pid(id);
  EXPECT_EQ(result_of(send(id, "pause-input", {{"until", (dir / "never").string()}})), json({{"paused", true}}));
  auto stuck = backend.start("mcp_send_message", {{"connectionId", id},
                                                  {"method", "echo"},
                                                  {"params", {{"filler", std::string(1024 * 1024, 'f')}}}});
  ASSERT_TRUE(stuck.has_value());
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}, std::chrono::seconds(10)).text, "null");
  auto failed = backend.wait(*stuck, std::chrono::seconds(10));
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->text, "Connection closed: " + id);
  EXPECT_TRUE(wait_until([&] { return process_gone(server); })) << server;
}

TEST_F(StdioExchange, DisconnectFailsPendingCallsAndEndsALingeringTree) {
  ScopedEnv grace("MARROWDESK_STDIO_DISCONNECT_GRACE_MS", "300");
  shell::reload_settings();
  std::string id = connect_fake({"--linger"});
  long server = server_pid(id);
  long child = result_of(send(id, "spawn-child"))["pid"].get<long>();
  auto pending = backend.start("mcp_send_message",
                               {{"connectionId", id}, {"method", "slow"}, {"params", {{"ms", 60000}}}});
  ASSERT_TRUE(pending.has_value());
  ASSERT_TRUE(wait_until([&] {  // the slow request is out and waiting for its reply
    return result_of(send(id, "received"))["lines"].dump().find("slow") != std::string::npos;
  }));

  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  auto failed = backend.wait(*pending, std::chrono::seconds(10));
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->text, "Connection closed: " + id);
  EXPECT_TRUE(wait_until([&] { return process_gone(server) && process_gone(child); })) << server << " " << child;

  EXPECT_EQ(send(id, "echo").text, "Connection not found: " + id);
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  EXPECT_EQ(backend.call("mcp_list_connections").text, "[]");
}

// The server exits as its input ends; the child it started in a session of its own is ended too.
TEST_F(StdioExchange, DisconnectEndsAChildThatLeftTheServersSession) {
  std::string id = connect_fake();
  long server = server_pid(id);
  long child = result_of(send(id, "spawn-session-child"))["pid"].get<long>();
  ASSERT_TRUE(wait_until([&] {  // setsid() has run
    return ::getsid(static_cast<pid_t>(child)) == static_cast<pid_t>(child);
  })) << child;
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  EXPECT_TRUE(wait_until([&] { return process_gone(server); })) << server;
  EXPECT_TRUE(wait_until([&] { return process_gone(child); })) << child;
}

// The server exits within the grace period but leaves a child holding its output open: calls
// fail at once, and disconnect still ends the child.
TEST_F(StdioExchange, AServerThatExitsLeavingAChildFailsCallsAndTheChildIsEnded) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "30000");
  shell::reload_settings();
  std::string id = connect_fake();
  long server = server_pid(id);
  long child = result_of(send(id, "fork-and-exit"))["pid"].get<long>();
  ASSERT_TRUE(wait_until([&] { return process_gone(server); })) << server;
  EXPECT_FALSE(process_gone(child));
  auto after = send(id, "echo");
  EXPECT_FALSE(after.ok);
  EXPECT_TRUE(starts_with(after.text, "MCP server process ended with exit code 0.")) << after.text;

  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  EXPECT_TRUE(wait_until([&] { return process_gone(child); })) << child;
}

// A tools/call with credentials in every shape, and a reply that echoes them (its raw line too,
// as JSON inside a string), print none of their values; the server gets them whole. A long call's
// "[MCP TX]" line still names its method and tool.
TEST_F(StdioExchange, TheTxAndRxLinesPrintNoCredential) {
  std::string id = connect_fake();
  json arguments = {{"Authorization", "Bearer sk-live-51HxQ"}, {"X-Api-Key", "xk-2"}, {"apiKey", "ak-3"},
                    {"note", "psql --password=pw-4 postgres://ann:pw-5@db/shop"}, {"user", "ann"},
                    {"headers", "Cookie: sid=ck-7\r\nX-Api-Key: xk-8\r\nAccept: */*"},
                    {"yaml", "db:\n  password: pw-9\n"}, {"filler", std::string(300, 'f')}};
  json params = {{"name", "get_order"}, {"arguments", arguments}, {"_meta", {{"jwtToken", "jwt-6"}}}};
  ::testing::internal::CaptureStdout();
  json result = result_of(send(id, "echo", params));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result["params"], params);  // the server got the real values
  for (const char* line : {"[MCP TX] ", "[MCP RX] "}) EXPECT_NE(out.find(line), std::string::npos) << out;
  for (const char* secret : {"sk-live", "xk-2", "ak-3", "pw-4", "pw-5", "jwt-6", "ck-7", "xk-8", "pw-9"}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret << " printed in\n" << out;
  }
  EXPECT_NE(out.find(R"("apiKey":"[redacted]")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("user":"ann")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"(Cookie: [redacted]\r\nX-Api-Key: [redacted]\r\nAccept: */*)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"( more bytes] (method "echo", name "get_order"))" "\n"), std::string::npos) << out;
}

// Lines that are no whole JSON value (cut off, with a bare control character, nested past the
// readers' depth) and a server's error output print no credential, and the page's "Failed to
// parse response" texts quote none; the server log keeps its error lines as they came.
TEST_F(StdioExchange, UnreadableLinesAndErrorOutputPrintNoCredential) {
  std::string id = connect_fake();
  const char* names[] = {"password", "apiKey", "client_secret", "refresh_token", "private_key",
                         "access_token", "token", "secret", "Authorization", "X-Api-Key",
                         "cookie", "session_id", "passwd", "credentials", "jwt"};
  std::string beside_deep, before_deep;
  std::vector<std::string> secrets;
  for (int i = 0; i < 15; ++i) {
    secrets.push_back("d" + std::to_string(i) + "-secret");
    (i < 7 ? before_deep : beside_deep) += "\"" + std::string(names[i]) + "\":\"" + secrets.back() + "\",";
  }
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
      {R"({"jsonrpc":"2.0","id":{id},"result":{"user":"ann","access_token":"cut-1)", {"cut-1"}},
      {"{\"jsonrpc\":\"2.0\",\"id\":{id},\"result\":{\"t\":\"a\x01\",\"client_secret\":\"ctl-2\"}}", {"ctl-2"}},
      {R"({"jsonrpc":"2.0","id":{id},"result":{)" + before_deep + R"("deep":)" + deep + "," + beside_deep + R"("n":1}})",
       secrets},
  };
  ::testing::internal::CaptureStdout();
  for (const auto& [line, hidden] : lines) {
    auto answer = send(id, "raw-reply", {{"latin1", line}}, "r1");
    EXPECT_FALSE(answer.ok) << line;
    EXPECT_TRUE(starts_with(answer.text, "Failed to parse response '{\"jsonrpc\":\"2.0\",")) << answer.text;
    for (const std::string& secret : hidden) EXPECT_EQ(answer.text.find(secret), std::string::npos) << answer.text;
  }
  const std::string error_line = "curl -H 'Authorization: Bearer err-3' -H 'Cookie: sid=err-4'";
  EXPECT_EQ(result_of(send(id, "stderr", {{"chunks", json::array({error_line + "\n"})}})), json({{"written", 1}}));
  json logs;
  ASSERT_TRUE(wait_until([&] {
    logs = backend.call("mcp_get_logs").value();
    return logs[0].dump().find("err-4") != std::string::npos;
  })) << logs.dump();
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  mcp::wait_for_stdio_disconnects();  // every line of the readers is out
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[MCP STDERR] curl -H 'Authorization: Bearer [redacted]"), std::string::npos) << out;
  for (const auto& [line, hidden] : lines) {
    for (const std::string& secret : hidden) EXPECT_EQ(out.find(secret), std::string::npos) << secret << " printed in\n" << out;
  }
  for (const char* secret : {"err-3", "err-4"}) EXPECT_EQ(out.find(secret), std::string::npos) << out;
}

// A reply that cannot be read fails at once the call its id names, also while others wait; one
// without a readable id is only logged then. A lone escaped surrogate reads as U+FFFD.
TEST_F(StdioExchange, AnUnreadableReplyFailsItsOwnCallWhileOthersWait) {
  ScopedEnv limit("MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000");
  shell::reload_settings();
  std::string id = connect_fake();
  std::vector<std::shared_ptr<std::optional<Answer>>> waiting;
  for (const char* other : {"resources", "prompts"}) {
    waiting.push_back(*backend.start("mcp_send_message", {{"connectionId", id}, {"method", "slow"},
                                                          {"params", {{"ms", 600000}}}, {"id", other}}));
  }
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  struct Case {
    const char* name;
    std::string line;  // {id} stands for the call's id
    std::string fault;  // empty: the call succeeds
  };
  const std::vector<Case> cases = {
      {"nested 1000 levels", R"({"jsonrpc":"2.0","id":{id},"result":{"tools":[{"name":"ok"}],"x":)" + deep + "}}",
       "JSON nested too deeply: 128 levels"},
      {"its id after the deep member", R"({"jsonrpc":"2.0","result":)" + deep + R"(,"id":{id}})",
       "JSON nested too deeply: 128 levels"},
      {"cut off after its id", R"({"jsonrpc":"2.0","id":{id},"result":{"tools":[{"name":)", "syntax error"},
      {"a control byte in a string", "{\"jsonrpc\":\"2.0\",\"id\":{id},\"result\":\"a\x01\"}", "syntax error"},
      {"a lone surrogate", R"({"jsonrpc":"2.0","id":{id},"result":{"name":"a\ud800b","low":"\udc00","pair":"\ud83d\ude00"}})", ""},
  };
  for (const Case& c : cases) {
    auto answer = send(id, "raw-reply", {{"latin1", c.line}}, "tools");
    if (c.fault.empty()) {
      EXPECT_EQ(result_of(answer), json({{"name", "a\xEF\xBF\xBD" "b"}, {"low", "\xEF\xBF\xBD"}, {"pair", "\xF0\x9F\x98\x80"}}))
          << c.name;
      continue;
    }
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(starts_with(answer.text, "Failed to parse response '{\"jsonrpc\":\"2.0\",")) << c.name << ": " << answer.text;
    EXPECT_NE(answer.text.find(c.fault), std::string::npos) << c.name << ": " << answer.text;
  }
  for (const auto& w : waiting) EXPECT_FALSE(backend.wait(w, std::chrono::milliseconds(0)).has_value());
  // A server's own request that cannot be read names no call of ours, even with our id.
  auto request = backend.start("mcp_send_message", {{"connectionId", id}, {"method", "raw-reply"},
                                                    {"params", {{"latin1", R"({"jsonrpc":"2.0","id":"req","method":"x","params":)" + deep + "}\n" +
                                                                               R"({"jsonrpc":"2.0","id":"req","result":{"late":true}})"}}},
                                                    {"id", "req"}});
  auto late = backend.wait(*request);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(result_of(*late), json({{"late", true}}));
}

// What a server writes reaches the terminal with its control characters as visible escapes; the
// server log keeps the text as it came.
TEST_F(StdioExchange, ServerTextIsPrintedWithVisibleEscapes) {
  std::string id = connect_fake();
  ::testing::internal::CaptureStdout();
  json reply = result_of(send(id, "raw-reply", {{"latin1", latin1("{\"jsonrpc\":\"2.0\",\"id\":{id},\"result\":{\"t\":\"a\xC2\x9B" "31mb\"}}\n"
                                                                 "\x1b[2J\x1b]0;stray\x07")}}, "r1"));
  EXPECT_EQ(reply["t"], "a\xC2\x9B" "31mb");
  const std::string title = "\x1b]0;owned\x07 boom\tdone\x7f";
  json chunks = json::array({latin1(title + "\n[QUELLWORK_OAUTH]{\"port\":\x1b[5m}[/QUELLWORK_OAUTH]\n")});
  EXPECT_EQ(result_of(send(id, "stderr", {{"chunks", chunks}})), json({{"written", 1}}));
  json logs;
  ASSERT_TRUE(wait_until([&] {
    logs = backend.call("mcp_get_logs").value();
    return logs[1] == 2;
  })) << logs.dump();
  EXPECT_EQ(logs[0][1]["message"], title);
  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", id}}).text, "null");
  mcp::wait_for_stdio_disconnects();  // every line of the readers is out
  std::string out = ::testing::internal::GetCapturedStdout();

  for (const char* raw : {"\x1b", "\x07", "\x7f", "\xC2\x9B"}) EXPECT_EQ(out.find(raw), std::string::npos) << out;
  for (const std::string& line : {
           std::string(R"([MCP RX] {"jsonrpc":"2.0","id":"r1","result":{"t":"a\u009b31mb"}})"),
           std::string(R"([MCP RX] \x1b[2J\x1b]0;stray\x07)"),
           std::string("[MCP STDERR] \\x1b]0;owned\\x07 boom\tdone\\x7f"),
           std::string(R"([MCP] Found OAuth discovery JSON: {"port":\x1b[5m})"),
       }) {
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace
}  // namespace md::test
