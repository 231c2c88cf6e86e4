// Replies over stdio read whatever their numbers and escapes look like: a large list with an
// exponent or an escaped emoji is handed on as its text like a plain one, an error of ordinary
// shape and size is read, and a reply that names its id twice fails the calls it names.
#include <gtest/gtest.h>

#include <iostream>

#include "scripted_lines_server.h"
#include "support/allocation_peak.h"
#include "support/ordinary_tools.h"

namespace md::test {
namespace {

using namespace std::chrono_literals;
// The scripted server, with a reply limit no call here reaches (settings are read at SetUp).
class StdioLargeReplies : public StdioTest {
 protected:
  ScriptedServer scripted_server() { return ScriptedServer(backend, connect("node", {kScriptedServer})); }

 private:
  ScopedEnv limit_{"MARROWDESK_STDIO_REPLY_TIMEOUT_MS", "600000"};
};

constexpr std::size_t kMiB = std::size_t(1) << 20;

// A tool as a Python server writes it: a number with an exponent, an emoji as its escaped
// surrogate pair, a lone surrogate, its schema's fields out of byte order.
const std::string kPythonTool =
    R"({"name":"odd","description":"\ud83d\ude00 and a lone \udc00","inputSchema":{"type":"object",)"
    R"("properties":{"z":{"type":"number","minimum":1e-05,"maximum":1.5E+300},"a":{"type":"string"}}}})";

// A line of `head`, about 20 MB of ordinary tools and `last` + `tail`.
json tool_list_line(const std::string& head, const std::string& last, const std::string& tail) {
  std::string tools;
  for (int n = 0; n < 16; ++n) tools += ordinary_tool(n) + ",";
  return {{"head", head}, {"bytes", 20'000'000 / tools.size() * tools.size()}, {"fill", tools}, {"tail", last + tail}};
}

// The line the server writes, as the page gets it.
std::string written_line(const json& line) {
  std::string text = line["head"];
  const std::string fill = line["fill"];
  for (std::size_t at = 0; at < line["bytes"].get<std::size_t>(); at += fill.size()) text += fill;
  return text + line["tail"].get<std::string>();
}

TEST_F(StdioLargeReplies, AListWithExponentsAndEscapedSurrogatesIsReadLikeAPlainOne) {
  ScriptedServer server = scripted_server();
  server.warm_up();
  const std::string head = R"({"jsonrpc":"2.0","id":"L","result":{"tools":[)";
  const json plain = tool_list_line(head, ordinary_tool(16), "]}}");
  const json python = tool_list_line(head, kPythonTool, "]}}");
  std::string python_answer = written_line(python);
  python_answer.replace(python_answer.find(R"(\udc00)"), 6, R"(\ufffd)");
  std::size_t plain_peak = 0;
  for (const auto& [name, line, answer_text] : {std::tuple{"plain", plain, written_line(plain)},
                                                std::tuple{"python", python, python_answer}}) {
    AllocationPeak peak;
    Call call = server.start("L");
    server.play(json::array({"L"}), json::array({line}));
    auto answer = backend.wait(call);
    ASSERT_TRUE(answer.has_value()) << name;
    ASSERT_TRUE(answer->ok) << name << ": " << answer->text.substr(0, 300);
    EXPECT_TRUE(answer->text == answer_text) << name << ": " << answer->text.substr(answer->text.size() - 400);
    const std::size_t peak_bytes = peak.bytes();
    std::cerr << name << ": peak " << peak_bytes / kMiB << " MiB\n";
    RecordProperty(std::string(name) + " peak_bytes", std::to_string(peak_bytes));
    if (plain_peak == 0) {
      plain_peak = peak_bytes;
    } else {
      EXPECT_LT(peak_bytes, plain_peak + plain_peak / 4) << name << ": " << peak_bytes / kMiB << " MiB beside "
                                                         << plain_peak / kMiB;
    }
  }
  // What the page reads of it: the number, the emoji, U+FFFD and the schema's order.
  ordered_json tool = ordered_json::parse(python_answer)["result"]["tools"].back();
  EXPECT_EQ(tool["inputSchema"]["properties"]["z"]["minimum"], 1e-05);
  EXPECT_EQ(tool["description"], "\xF0\x9F\x98\x80 and a lone \xEF\xBF\xBD");
  EXPECT_EQ(tool["inputSchema"]["properties"].begin().key(), "z");
}

// Messages that are not a plain reply are read as values within what their text may take: an
// error of ordinary shape holding 20 MB of tools, and a notification as large before a reply.
TEST_F(StdioLargeReplies, AnErrorOrANotificationOfOrdinaryShapeIsRead) {
  ScriptedServer server = scripted_server();
  Call error = server.start("E");
  Call after = server.start("after");
  server.play(json::array({"E", "after"}),
              json::array({tool_list_line(R"({"jsonrpc":"2.0","method":"notifications/message","params":{"data":[)",
                                          kPythonTool, "]}}"),
                           tool_list_line(R"({"jsonrpc":"2.0","id":"E","error":{"code":-32000,"message":"m","data":[)",
                                          kPythonTool, "]}}"),
                           reply_line(R"("after")", "{}")}));
  auto answer = backend.wait(error);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->ok) << answer->text.substr(0, 300);
  json reply = answer->value();
  EXPECT_EQ(reply["error"]["code"], -32000);
  EXPECT_EQ(reply["error"]["data"].back()["inputSchema"]["properties"]["z"]["minimum"], 1e-05);
  auto second = backend.wait(after);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->ok) << second->text;
}

// A reply that names its id twice is one reply of no one call: each call it names fails at once,
// whichever of its ids comes first.
TEST_F(StdioLargeReplies, AReplyThatNamesItsIdTwiceFailsTheCallsItNamesInEitherOrder) {
  ScriptedServer server = scripted_server();
  struct Case {
    std::vector<json> calls;
    std::string ids;
  };
  const Case cases[] = {
      {{1}, R"("id":1,"id":2)"}, {{1}, R"("id":2,"id":1)"},
      {{3, 4}, R"("id":3,"id":4)"}, {{5}, R"("id":5,"id":5)"},
  };
  for (const Case& c : cases) {
    std::vector<Call> calls;
    for (const json& id : c.calls) calls.push_back(server.start(id));
    server.play(json(c.calls), json::array({R"({"jsonrpc":"2.0",)" + c.ids + R"(,"result":{}})"}));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      auto answer = backend.wait(calls[i], 20s);
      ASSERT_TRUE(answer.has_value()) << c.ids << ": call " << c.calls[i] << " waited";
      EXPECT_FALSE(answer->ok) << c.ids;
      EXPECT_NE(answer->text.find("duplicate field `id`"), std::string::npos) << c.ids << ": " << answer->text;
    }
  }
}

}  // namespace
}  // namespace md::test
