/*
 * Checks how the text of a page message becomes a command call or a refusal. A good message yields
 * an id, a name and arguments. A bad one yields an error and, where the id stands readable at the
 * front, that id, so the waiting call can be rejected. Refusal texts have to stay short, and a
 * message over the size limit is refused before it is parsed.
 */
#include <gtest/gtest.h>

#include "shell/page_message.h"

namespace md::shell {
namespace {

// The limit here is 16 MiB, well above the messages of about 1 MiB used below, so size plays no
// part except where a test sets its own limit.
PageMessageRead read_message(std::string_view text) { return read_page_message(text, 16 << 20); }

TEST(PageMessage, ReadsCallsAndAnswersWhatItRefuses) {
  auto call = read_message(R"({"id":"s:1","cmd":"get_home_dir","args":{"a":[1]}})");
  ASSERT_TRUE(call.message);
  EXPECT_EQ(call.message->id, "s:1");
  EXPECT_EQ(call.message->name, "get_home_dir");
  EXPECT_EQ(call.message->args, json::parse(R"({"a":[1]})"));

  auto raw = read_message(R"({"id":"s:2","cmd":"x","raw":"AAE="})");
  ASSERT_TRUE(raw.message);
  EXPECT_TRUE(raw.message->raw_payload);
  EXPECT_TRUE(read_message(R"({"id":"s:3","cmd":"x","unreadable":"cyclic"})").message->unreadable);

  struct Refused {
    std::string text;
    std::optional<std::string> id;
  };
  // The id is recovered from the start of the text, with its escapes decoded: "s:\"5\\" comes back
  // as s:"5\. An id that comes later, or breaks off before its closing quote, is not recovered.
  const Refused refused[] = {
      // What JSON.stringify writes for an unpaired surrogate.
      {R"({"id":"s:4","cmd":"x","args":{"t":"\ud800"}})", "s:4"},
      {R"({"id":"s:\"5\\","cmd":"x","args":)" + std::string(200, '[') + std::string(200, ']') + "}", "s:\"5\\"},
      {R"({"cmd":"x","id":"s:6","args":"\ud800"})", std::nullopt},  // no id in front: nothing to answer
      {R"({"id":"s:7)", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : refused) {
    auto read = read_message(c.text);
    EXPECT_FALSE(read.message) << c.text;
    EXPECT_EQ(read.refused_id, c.id) << c.text;
    EXPECT_FALSE(read.error.empty()) << c.text;
  }
  // 200 brackets exceed the 128 levels allowed, and this gets its own message rather than a
  // general parse error.
  EXPECT_EQ(read_message(R"({"id":"s:8","cmd":"x","args":)" + std::string(200, '[') + std::string(200, ']') + "}")
                .error,
            "JSON nested too deeply: 128 levels");

  // Messages without a text id and name are no calls.
  for (const char* text : {"[1]", R"({"id":1,"cmd":"x"})", R"({"id":"s:9"})"}) {
    auto read = read_message(text);
    // These are valid JSON, but an id that is a number or a missing name gives neither a call nor
    // anyone to answer.
    EXPECT_FALSE(read.message || read.refused_id) << text;
  }
}

// Refusals quote little of what they refuse, and a message over the limit is not read at all.
TEST(PageMessage, RefusalsStayShortAndLongMessagesAreRefusedUnread) {
  const std::string bulk(1 << 20, 'x');
  auto surrogate = read_message(R"({"id":"s:1","cmd":"x","args":{"t":")" + bulk + R"(\udc00"}})");
  EXPECT_EQ(surrogate.refused_id, "s:1");
  // The message is over a megabyte, but the error quotes only a short piece, which has to include
  // the faulty escape at its end.
  EXPECT_LT(surrogate.error.size(), 600u) << surrogate.error.substr(0, 600);
  EXPECT_NE(surrogate.error.find("\\udc00"), std::string::npos) << surrogate.error;

  // Surrogate escapes are judged as the strict reader judges them.
  const std::pair<std::string, bool> escapes[] = {
      {R"(\ud83d\ude00)", true}, {R"(\\ud800)", true}, {R"(\\\ud83d\ude00)", true}, {R"(\u00e9\udc00)", false},
      {R"(\ud800)", false},       {R"(\udfff)", false},  {R"(\ud800\u0041)", false},   {R"(\\\udc00x)", false},
  };
  for (const auto& [escape, readable] : escapes) {
    auto read = read_message(R"({"id":"s:3","cmd":"x","args":{"t":"a)" + escape + R"("}})");
    EXPECT_EQ(bool(read.message), readable) << escape;
    // The strict reader gets the same text, so the two cannot drift apart on what they accept.
    EXPECT_EQ(bool(read_json_strict(R"({"t":"a)" + escape + R"("})")), readable) << escape;
    if (!readable) {
      EXPECT_EQ(read.refused_id, "s:3") << escape;
    }
  }

  const std::string message = R"({"id":"s:2","cmd":"x","args":{"t":")" + bulk + R"("}})";
  // The limit is inclusive: a message of exactly that many bytes is read, and a limit one byte
  // lower refuses it.
  EXPECT_TRUE(read_page_message(message, message.size()).message);
  auto over = read_page_message(message, message.size() - 1);
  EXPECT_FALSE(over.message);
  // The id is found at the front although the rest is not parsed, so the page still gets its
  // answer.
  EXPECT_EQ(over.refused_id, "s:2");
  EXPECT_EQ(over.error, "Command message of " + std::to_string(message.size()) + " bytes exceeds the limit of " +
                            std::to_string(message.size() - 1) + " bytes (PAGE_MESSAGE_MAX_BYTES)");
}

}  // namespace
}  // namespace md::shell
