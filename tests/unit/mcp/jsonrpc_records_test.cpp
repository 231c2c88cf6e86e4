/*
 * Pins down how JSON-RPC records are written and read, mostly through tables of input and expected
 * output. Requests are checked for their exact text, and replies are parsed and written back, or
 * refused with a telling fault. Two further readers are held against the full parser:
 * unreadable_reply_target finds whom a line may answer when it cannot be parsed, and
 * plain_jsonrpc_reply passes simple replies on without rebuilding them. Both give the id as JSON
 * text, so a string id keeps its quotes.
 */
#include <gtest/gtest.h>

#include "mcp/http_messages.h"
#include "mcp/jsonrpc_records.h"

namespace md::mcp {
namespace {

TEST(JsonRpcRequest, WritesOneCompactLineInFieldOrder) {
  struct Case {
    JsonRpcRequest request;
    std::string line;
  };
  // The record's fields keep a fixed order while keys inside params come out sorted, so
  // "arguments" precedes "name". An absent id or params is left out, not written as null. The last
  // case holds the largest unsigned and the smallest signed 64-bit integer, which must not pass
  // through a double; the smallest is written as a subtraction because its digits alone do not fit
  // a long long.
  const Case cases[] = {
      {{"2.0", json("a"), "tools/list", std::nullopt}, R"({"jsonrpc":"2.0","id":"a","method":"tools/list"})"},
      {{"2.0", json(7), "tools/call", json{{"name", "x"}, {"arguments", {{"b", 1}, {"a", "line\nbreak"}}}}},
       R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"arguments":{"a":"line\nbreak","b":1},"name":"x"}})"},
      {{"2.0", std::nullopt, "notifications/initialized", std::nullopt},
       R"({"jsonrpc":"2.0","method":"notifications/initialized"})"},
      {{"2.0", json(1), "m", json::array({1.5, 18446744073709551615ull, -9223372036854775807ll - 1})},
       R"({"jsonrpc":"2.0","id":1,"method":"m","params":[1.5,18446744073709551615,-9223372036854775808]})"},
  };
  for (const Case& c : cases) {
    std::string line = write_jsonrpc_request(c.request);
    EXPECT_EQ(line, c.line);
    // The line break inside "line\nbreak" must come out as the two characters of its escape, never
    // as a real one.
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// The slash belongs to the prefix and case matters. Nothing needs to follow the slash.
TEST(JsonRpcRequest, NotificationsAreMethodsUnderTheirPrefix) {
  EXPECT_TRUE(is_notification_method("notifications/initialized"));
  EXPECT_TRUE(is_notification_method("notifications/"));
  EXPECT_FALSE(is_notification_method("notifications"));
  EXPECT_FALSE(is_notification_method("Notifications/initialized"));
  EXPECT_FALSE(is_notification_method("tools/list"));
}

TEST(JsonRpcResponse, ReadsAndWritesForTheInterface) {
  struct Case {
    const char* reply;
    const char* written;
  };
  // Reading is lenient about content: the version text is not checked, unknown fields are dropped
  // even when repeated, and white space may surround the record. A null result or null data is
  // left out on writing, but a missing id is written as null. An array is read by position as
  // jsonrpc, id, result, error. A key repeated inside the result keeps its last value, so
  // {"a":1,"a":2} becomes {"a":2}.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"result":{"b":1,"a":2}})", R"({"jsonrpc":"2.0","id":1,"result":{"a":2,"b":1}})"},
      {R"({"jsonrpc":"2.0","id":1,"result":null})", R"({"jsonrpc":"2.0","id":1})"},
      {R"({"jsonrpc":"2.0","result":{}})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":null,"result":{}})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
      {R"({"jsonrpc":"1.0","id":"x","result":1})", R"({"jsonrpc":"1.0","id":"x","result":1})"},
      {R"({"jsonrpc":"2.0","method":"notifications/message","params":{}})", R"({"jsonrpc":"2.0","id":null})"},
      {R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found","data":null}})",
       R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found"}})"},
      {R"({"error":{"data":{"z":[1,2.5]},"message":"m","code":2147483647},"id":3,"jsonrpc":"2.0","extra":[1,1]})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":2147483647,"message":"m","data":{"z":[1,2.5]}}})"},
      {" \r\n\t{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":true} \r\n", R"({"jsonrpc":"2.0","id":1,"result":true})"},
      {R"(["2.0",5,{"ok":1},null])", R"({"jsonrpc":"2.0","id":5,"result":{"ok":1}})"},
      {R"(["2.0",5,null,[-1,"bad",null]])", R"({"jsonrpc":"2.0","id":5,"error":{"code":-1,"message":"bad"}})"},
      {R"({"jsonrpc":"2.0","id":1,"result":{"a":1,"a":2}})", R"({"jsonrpc":"2.0","id":1,"result":{"a":2}})"},
      {R"({"jsonrpc":"2.0","id":1,"result":0.1})", R"({"jsonrpc":"2.0","id":1,"result":0.1})"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_jsonrpc_response(c.reply);
    ASSERT_TRUE(parsed.ok()) << c.reply << ": " << parsed.error();
    EXPECT_EQ(write_jsonrpc_response(*parsed), c.written) << c.reply;
  }
}

TEST(JsonRpcResponse, RefusesWhatIsNotTheRecord) {
  struct Case {
    std::string reply;
    const char* fault_part;
  };
  // Unlike keys inside the result, the record's own fields may not repeat. An error code must be
  // written as an integer in the 32-bit range: 1e2 equals 100 but is refused for its form, and
  // 2147483648 is one past the end. Arrays must have their full length, four elements for the
  // response and three for the error, even where the last would be null.
  const Case cases[] = {
      {R"({"id":1,"result":{}})", "missing field `jsonrpc`"},
      {R"({"jsonrpc":2,"id":1})", "expected a string"},
      {R"({"jsonrpc":"2.0","id":1,"id":2,"result":{}})", "duplicate field `id`"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":1.5,"message":"m"}})", "i32"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":1e2,"message":"m"}})", "i32"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":2147483648,"message":"m"}})", "i32"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":-2147483649,"message":"m"}})", "i32"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"message":"m"}})", "missing field `code`"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":1}})", "missing field `message`"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"code":2,"message":"m"}})", "duplicate field `code`"},
      {R"({"jsonrpc":"2.0","id":1,"error":"boom"})", "struct JsonRpcError"},
      {R"({"jsonrpc":"2.0","id":1,"error":[1,"m"]})", "struct JsonRpcError with 3 elements"},
      {R"(["2.0",1,{}])", "struct JsonRpcResponse with 4 elements"},
      {R"("just text")", "struct JsonRpcResponse"},
      {R"({"jsonrpc":"2.0","id":1,"result":{}} x)", ""},
      {R"({"jsonrpc":"2.0","id":1,"result":{}}{})", ""},
      {"\xEF\xBB\xBF{\"jsonrpc\":\"2.0\"}", "byte-order mark"},
      {"not json", ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_jsonrpc_response(c.reply);
    ASSERT_FALSE(parsed.ok()) << c.reply;
    // Only a part of the fault is compared, so the rest of its wording may change freely.
    EXPECT_NE(parsed.error().find(c.fault_part), std::string::npos) << c.reply << " -> " << parsed.error();
  }
}

TEST(JsonRpcResponse, NestingBelowTheLimitOnly) {
  // For 127 levels the result holds 126 nested arrays inside the reply object, the deepest that is
  // still read. One more array is refused.
  auto nested = [](int levels) {
    // The reply object is the first level; the result adds levels - 1.
    std::string inner = std::string(levels - 1, '[') + std::string(levels - 1, ']');
    return R"({"jsonrpc":"2.0","id":1,"result":)" + inner + "}";
  };
  EXPECT_TRUE(parse_jsonrpc_response(nested(127)).ok());
  EXPECT_FALSE(parse_jsonrpc_response(nested(128)).ok());
}

// Replies handed on as they came read as the same JSON as the written record, with the same id.
// Whom a line that cannot be read may answer: the call its id names, a call that waits alone,
// or nobody.
TEST(JsonRpcResponse, AnUnreadableLineNamesTheCallItCanBeTheReplyTo) {
  // At 200 levels this is well-formed JSON that the parser refuses for its depth, being past the
  // 127 it accepts.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    std::string line;
    bool cut;
    std::optional<std::string> id_key;
    bool lone;
  };
  // An id counts wherever it stands, even after the value that cannot be read, as with 7 in the
  // second case. A method marks a request or notification of the peer, which answers nobody,
  // whatever its id. The id 1e400 is there but unusable, so the line is not offered to a lone call
  // either. A null id, no id, or text that is not JSON may concern a call that waits alone.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":"a","result":)" + deep + "}", false, R"("a")", false},
      {R"({"jsonrpc":"2.0","result":)" + deep + R"(,"id":7})", false, "7", false},
      {R"({"jsonrpc":"2.0","id":"a","result":{"t":"cut off)", false, R"("a")", false},
      {R"({"jsonrpc":"2.0","id":"req","method":"x","params":)" + deep + "}", false, std::nullopt, false},
      {R"({"jsonrpc":"2.0","method":"notifications/message","params":)" + deep + "}", false, std::nullopt, false},
      {R"({"jsonrpc":"2.0","id":1e400,"result":{}})", false, std::nullopt, false},
      {R"({"jsonrpc":"2.0","id":null,"error":)" + deep + "}", false, std::nullopt, true},
      {R"({"jsonrpc":"2.0","result":)" + deep + "}", false, std::nullopt, true},
      {"this line is not JSON", false, std::nullopt, true},
      // The head of an overlong line: a value cut at its end is not read.
      {R"({"jsonrpc":"2.0","id":12)", true, std::nullopt, true},
      {R"({"jsonrpc":"2.0","id":12,"result":"xx)", true, "12", false},
  };
  // The cut flag decides the last two cases. With the line ending at 12, the id may have been 123
  // before the cut, so it is not used; a comma after the 12 proves the number complete.
  for (const Case& c : cases) {
    UnreadableReplyTarget target = unreadable_reply_target(c.line, c.cut);
    EXPECT_EQ(target.id_key, c.id_key) << c.line.substr(0, 60);
    EXPECT_EQ(target.may_answer_lone_call, c.lone) << c.line.substr(0, 60);
  }
}

TEST(JsonRpcResponse, PlainRepliesAreHandedOnAsTheyCame) {
  // The third line has a null result, which the written record leaves out, so the plain text has
  // to leave it out as well to compare equal.
  const std::string same_as_record[] = {
      R"({"jsonrpc":"2.0","id":7,"result":{"b":1,"a":[1,2.5,"\u00e9"]}})",
      R"({"result":{"x":"é"}, "id":"abc-1", "jsonrpc":"2.0"})",
      R"({"jsonrpc":"2.0","id":-12,"result":null})",
      R"({"jsonrpc":"2.0","id":"r"})",
  };
  for (const std::string& line : same_as_record) {
    auto plain = plain_jsonrpc_reply(line);
    ASSERT_TRUE(plain) << line;
    auto record = parse_jsonrpc_response(line);
    ASSERT_TRUE(record) << line;
    // Compared as parsed JSON because the plain text may keep spacing, key order and escapes that
    // the written record changes.
    EXPECT_EQ(json::parse(plain->text), json::parse(write_jsonrpc_response(*record))) << line;
    EXPECT_EQ(plain->id_key, to_json_text(*record->id)) << line;
  }
  // The outer fields are put into the record's order, but the result is copied as it came: z stays
  // before a, and the space after the comma remains. The full writer would sort the keys.
  EXPECT_EQ(plain_jsonrpc_reply(R"({"result":{"z":1, "a":2},"id":3,"jsonrpc":"2.0"})")->text,
            R"({"jsonrpc":"2.0","id":3,"result":{"z":1, "a":2}})");

  // An empty answer means that the line is left to the full reader, not that it is bad. An error
  // reply, a null id or an extra field is read there without complaint, while a repeated id or a
  // missing jsonrpc is refused there. The 20-digit id is larger than a signed 64-bit integer can
  // hold, and the id with an escaped quote would need decoding.
  const std::string for_the_full_reader[] = {
      R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"m"}})",
      R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":1,"id":2,"result":{}})",
      R"({"jsonrpc":"2.0","id":null,"result":{}})",
      R"({"jsonrpc":"2.0","id":1.5,"result":{}})",
      R"({"jsonrpc":"2.0","id":-0,"result":{}})",
      R"({"jsonrpc":"2.0","id":"a\"b","result":{}})",
      R"({"jsonrpc":"2.0","id":12345678901234567890,"result":{}})",
      R"({"jsonrpc":2,"id":1,"result":{}})",
      R"({"jsonrpc":"2.0","id":1,"result":{},"extra":0})",
      R"({"id":1,"result":{}})",
      R"({"jsonrpc":"2.0","id":1,"result":{)",
      R"(["2.0",1,{},null])",
  };
  for (const std::string& line : for_the_full_reader) EXPECT_FALSE(plain_jsonrpc_reply(line)) << line;
}

}  // namespace
}  // namespace md::mcp
