#include <gtest/gtest.h>

#include "util/json_scan.h"

namespace md {
namespace {

std::string nested(int levels) {  // an object holding arrays, `levels` containers in all
  return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(JsonScan, FindsTopLevelMembersOfWhatTheStrictReaderTakes) {
  auto members =
      scan_json_object(" {\"a\" : 1,\"b\":[true,false,null,{\"c\":\"d\\n\"}],\"e\":-0.5, \"f\":\"\xC3\xA9\"} ");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].key, "a");
  EXPECT_EQ((*members)[0].value, "1");
  EXPECT_EQ((*members)[1].value, R"([true,false,null,{"c":"d\n"}])");
  EXPECT_EQ((*members)[2].value, "-0.5");
  EXPECT_EQ(plain_json_string((*members)[3].value), "\xC3\xA9");
  EXPECT_EQ(plain_json_string(R"("a\"b")"), std::nullopt);
  EXPECT_EQ(scan_json_object("{}")->size(), 0u);
  EXPECT_TRUE(scan_json_object(nested(127)));
  EXPECT_TRUE(read_json_strict(nested(127)));
}

// Strings are skipped eight bytes at a time: a quotation mark, backslash or control character is
// seen in every lane.
TEST(JsonScan, SeesEverySpecialByteOfALongString) {
  for (std::size_t at = 0; at < 20; ++at) {
    std::string content(20, 'x');
    EXPECT_EQ(json_plain_run(content), 20u);
    for (char special : {'"', '\\', '\x01', '\x1F'}) {
      content[at] = special;
      EXPECT_EQ(json_plain_run(content), at) << at;
      content[at] = 'x';
    }
    content[at] = '\x7F';  // DEL and bytes above it stand as they are
    EXPECT_EQ(json_plain_run(content), 20u);
    content[at] = '\xC3';
    EXPECT_EQ(json_plain_run(content), 20u);
    content[at] = 'x';

    std::string escaped = content;
    escaped.replace(at, 1, "\\n");
    const std::string object = "{\"a\":\"" + escaped + "\"}";
    auto members = scan_json_object(object);
    ASSERT_TRUE(members) << at;
    EXPECT_EQ((*members)[0].value, "\"" + escaped + "\"");
    std::string control = content;
    control[at] = '\n';
    EXPECT_FALSE(scan_json_object("{\"a\":\"" + control + "\"}")) << at;
    EXPECT_FALSE(scan_json_object("{\"a\":\"" + content.substr(0, at))) << at;  // unterminated
  }
}

// Whatever the scan refuses goes to the strict reader; the scan must never take what that refuses,
// and takes every object it reads, whatever its numbers and escapes look like.
TEST(JsonScan, TakesWhatTheStrictReaderTakesAndRefusesWhatItRefuses) {
  const std::string refused_by_both[] = {
      R"({"a":1,})", R"({"a":01})", std::string("{\"a\":\"\x01\"}"), R"({"a":1} x)", R"({"a":"\q"})",
      R"({"a":tru})", R"({"a":1)", R"({"a" 1})", R"({"a":-})", R"({"a":1.})", R"({"a":"\u12G4"})",
      std::string("{\"a\":\"b\0\"}", 10), nested(128), "", "{", R"({"a":1e})", R"({"a":1e+})", R"({"a":.5})",
      // past a double's range
      R"({"a":1e309})", R"({"a":-1.8e308})", R"({"a":1.7976931348623159e308})", R"({"a":0.1e310})",
      R"({"a":1e99999999999999999999})", "{\"a\":1" + std::string(309, '0') + "}",
  };
  for (const std::string& text : refused_by_both) {
    EXPECT_FALSE(scan_json_object(text)) << text.substr(0, 80);
    EXPECT_FALSE(read_json_strict(text)) << text.substr(0, 80);
  }
  const std::string taken_by_both[] = {
      R"({"a":1e-05})", R"({"a":1E+5,"b":-0.0e0})", R"({"a":1.7976931348623157e308})", R"({"a":-2.5E-400})",
      R"({"a":0.00000000000000000000000000000000000001e330})", R"({"a":1e-99999999999999999999})",
      "{\"a\":" + std::string(301, '1') + "}", "{\"a\":9" + std::string(307, '0') + ".5}",
      "{\"a\":0." + std::string(400, '0') + "1e400}",
      R"({"a":"\ud83d\ude00","b":["\uD83D\uDE00x"]})",
  };
  for (const std::string& text : taken_by_both) {
    EXPECT_TRUE(scan_json_object(text)) << text.substr(0, 80);
    EXPECT_TRUE(read_json_strict(text)) << text.substr(0, 80);
  }
  // Still left to the strict reader: another value than an object, an escaped top-level key.
  for (const std::string text : {R"([1])", R"({"\u0061":1})"}) {
    EXPECT_FALSE(scan_json_object(text)) << text;
    EXPECT_TRUE(read_json_strict(text)) << text;
  }
}

// A surrogate escape without its pair: refused unless the caller mends it, which reads it as U+FFFD.
TEST(JsonScan, ALoneSurrogateIsTakenOnlyWhereTheCallerMendsIt) {
  for (const std::string text : {R"({"a":"\ud800"})", R"({"a":"x\udc00"})", R"({"a":"\ud83d\ud83d\ude00"})",
                                 R"({"a":["\ud83dx"]})"}) {
    EXPECT_FALSE(scan_json_object(text)) << text;
    bool lone = false;
    ASSERT_TRUE(scan_json_object(text, kMaxJsonDepth, &lone)) << text;
    EXPECT_TRUE(lone) << text;
    auto mended = with_lone_surrogates_replaced(text);
    ASSERT_TRUE(mended) << text;
    auto strict = read_json_strict(text, {.lone_surrogates_as_replacement = true});
    ASSERT_TRUE(strict) << text;
    EXPECT_EQ(read_json_strict(*mended)->value, strict->value) << *mended;
  }
  bool lone = false;
  EXPECT_TRUE(scan_json_object(R"({"a":"\ud83d\ude00"})", kMaxJsonDepth, &lone));
  EXPECT_FALSE(lone);
  EXPECT_EQ(with_lone_surrogates_replaced(R"({"a":"\ud83d\ude00 \\ud800"})"), std::nullopt);
}

// The members a tolerant pass reads of a text no reader takes, up to its first fault.
TEST(JsonScan, TolerantPassReadsTopLevelMembersUpToTheFirstFault) {
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> members;
  };
  const std::vector<Case> cases = {
      {R"( {"id": 7 , "result":)" + deep + R"(,"x":"a\ud800\"}{[","n":-1.5e3})",
       {{"id", "7"}, {"result", deep}, {"x", R"("a\ud800\"}{[")"}, {"n", "-1.5e3"}}},
      {"{\"a\":\"raw \x01 byte\",\"b\":{\"c\":[1,{\"d\":\"]\"}]}}", {{"a", "\"raw \x01 byte\""}, {"b", R"({"c":[1,{"d":"]"}]})"}}},
      {R"({"id":"x","result":{"tools":[)", {{"id", R"("x")"}}},
      {R"({"id":1 "method":"m"})", {{"id", "1"}}},
      {R"({"k\"ey":true,)", {{R"(k\"ey)", "true"}}},
      {R"({"id":)", {}},
      {R"(["id",1])", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const JsonMember& m : tolerant_top_level_members(c.text)) found.emplace_back(m.key, m.value);
    EXPECT_EQ(found, c.members) << c.text.substr(0, 80);
  }
}

// A string token's text, as the strict reader gives it.
TEST(JsonScan, StringContentDecodesEveryEscape) {
  for (const char* token : {R"("plain")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u00e9\u20ac\ud83d\ude00")", R"("lone \ud800 and \udc00")",
                            "\"\"", R"("{\"k\":\"v\"}")"}) {
    auto strict = read_json_strict(token, {.lone_surrogates_as_replacement = true});
    ASSERT_TRUE(strict.ok()) << token;
    EXPECT_EQ(json_string_content(token), strict->value.get<std::string>()) << token;
  }
}

}  // namespace
}  // namespace md
