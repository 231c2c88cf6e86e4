#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/ordinary_tools.h"
#include "util/json.h"

namespace md {
namespace {

TEST(StrictJson, RefusesWhatALenientReaderAccepts) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{\"a\":1}", true},
      {"  {\"a\":1}\r\n\t ", true},
      {"\xEF\xBB\xBF{\"a\":1}", false},  // byte-order mark
      {"{\"a\":1} x", false},            // text after the value
      {"{\"a\":1}{}", false},
      {"", false},
      {"{\"a\":}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_json_strict(c.text).ok(), c.ok) << c.text;
  }
}

// A fault's text says where the reader stopped; of a string it read it quotes nothing, since the
// string may be a credential whose member the text does not show.
TEST(StrictJson, AFaultQuotesTheEndOfItsTokenButNoString) {
  for (const char* text : {R"({"a":1,"password":"p-1)", "{\"t\":\"p-1\x01\"}"}) {
    auto parsed = read_json_strict(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().find("p-1"), std::string::npos) << parsed.error();
    EXPECT_NE(parsed.error().find("last read: '\"\u2026'"), std::string::npos) << parsed.error();
  }
  auto number = read_json_strict(R"({"n":1.x})");
  ASSERT_FALSE(number.ok());
  EXPECT_NE(number.error().find("last read: '1.x'"), std::string::npos) << number.error();
}

TEST(StrictJson, ReportsRepeatedKeysWithTheirObject) {
  auto parsed = read_json_strict(R"({"a":1,"b":{"c":1,"c":2},"a":3,"d":[{"e":0,"e":1}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->value["a"], 3);
  EXPECT_EQ(parsed->value["b"]["c"], 2);
  EXPECT_EQ(parsed->repeated_keys, (std::vector<std::string>{"/b/c", "/a", "/d/0/e"}));
  EXPECT_TRUE(has_repeated_key_in(*parsed, ""));
  EXPECT_TRUE(has_repeated_key_in(*parsed, "/b"));
  EXPECT_FALSE(has_repeated_key_in(*parsed, "/d"));
}

TEST(StrictJson, LimitsNesting) {
  std::string deep127(126, '['), deep128(127, '[');
  deep127 = "[" + deep127 + std::string(127, ']');
  deep128 = "[" + deep128 + std::string(128, ']');
  EXPECT_TRUE(read_json_strict(deep127, {.max_depth = 128}).ok());
  EXPECT_FALSE(read_json_strict(deep128, {.max_depth = 128}).ok());
  // Every reader has the limit.
  auto refused = read_json_strict(std::string(1000, '[') + std::string(1000, ']'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "JSON nested too deeply: 128 levels");
  EXPECT_FALSE(read_json_strict(R"({"a":)" + deep128 + "}").ok());

  for (std::size_t depth : {1u, 127u, 128u}) {
    json value = json::parse(std::string(depth, '[') + std::string(depth, ']'));
    EXPECT_EQ(json_nesting_within(value), depth < 128) << depth;
  }
  EXPECT_TRUE(json_nesting_within(json(5), 1));
}

// What a value takes is charged by its parts, not by its text: a text of tiny values passes a
// bound that a longer text of one string stays within; a value within it is charged whole.
TEST(StrictJson, ABudgetBoundsWhatTheValueTakes) {
  struct Charges : JsonValueBudget {
    std::size_t limit = 0, last = 0;
    bool may_take(std::size_t bytes) override {
      last = bytes;
      return bytes <= limit;
    }
    std::string refusal() const override { return "too costly"; }
  };
  std::string zeros = "[0";
  for (int i = 0; i < 500000; ++i) zeros += ",0";
  zeros += "]";
  const std::string text = R"({"text":")" + std::string(4 << 20, 'x') + R"("})";
  Charges budget;
  budget.limit = 6 << 20;
  auto refused = read_json_strict(zeros, {.budget = &budget});  // 1 MB of text
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "too costly");
  auto read = read_json_strict(text, {.budget = &budget});  // 4 MB of text
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_GT(budget.last, std::size_t(4) << 20);  // the whole value, charged once it was read
  EXPECT_LT(budget.last, std::size_t(5) << 20);
  JsonValueLimit limit(1 << 20);
  EXPECT_EQ(read_json_strict(zeros, {.budget = &limit}).error(), json_value_bytes_text(1 << 20));

  // A growing array holds its old room beside its new one: 1 MiB and 2 MiB of slots for 70,000
  // zeros. Refused when the two would pass the budget, though the grown array alone would not.
  std::string growing = "[0";
  for (int i = 1; i < 70000; ++i) growing += ",0";
  growing += "]";
  JsonValueLimit grown_room_only(5 << 19);  // 2.5 MiB
  auto refused_growth = read_json_strict(growing, {.budget = &grown_room_only});
  ASSERT_FALSE(refused_growth.ok());
  EXPECT_EQ(refused_growth.error(), json_value_bytes_text(5 << 19));
  Charges both_rooms;
  both_rooms.limit = 7 << 19;  // 3.5 MiB
  EXPECT_TRUE(read_json_strict(growing, {.budget = &both_rooms}).ok());
  EXPECT_GT(both_rooms.last, std::size_t(2) << 20);  // the grown room, once the old one is gone
  EXPECT_LT(both_rooms.last, std::size_t(3) << 20);
}

// Values within what their text may take are asked for as nothing: a list of ordinary tools
// passes a bound far below what its values take, a text as long of tiny values does not, and
// white space earns no more.
TEST(StrictJson, ValuesWithinWhatTheirTextMayTakeAreNotCharged) {
  std::string tools = "[";
  for (int n = 0; tools.size() < (4 << 20); ++n) tools += (n ? "," : "") + test::ordinary_tool(n);
  tools += "]";
  std::string zeros = "[0", spaced_zeros = "[0";
  while (zeros.size() < (4 << 20)) zeros += ",0";
  while (spaced_zeros.size() < (4 << 20)) spaced_zeros += ",       0";
  zeros += "]";
  spaced_zeros += "]";
  JsonValueLimit limit(1 << 20);
  EXPECT_FALSE(read_json_strict(tools, {.budget = &limit}).ok());  // its values take 7 times its text
  const JsonReadOptions ordinary{.budget = &limit, .free_bytes_per_text_byte = 16};
  EXPECT_TRUE(read_json_strict(tools, ordinary).ok());
  EXPECT_EQ(read_json_strict(zeros, ordinary).error(), json_value_bytes_text(1 << 20));
  EXPECT_EQ(read_json_strict(spaced_zeros, ordinary).error(), json_value_bytes_text(1 << 20));
}

TEST(JsonText, UntypedValuesAreCompactWithKeysInByteOrder) {
  auto parsed = read_json_strict(R"({"b":1, "a":[1.5, 18446744073709551615, -9223372036854775808], "B":null})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(to_json_text(parsed->value), R"({"B":null,"a":[1.5,18446744073709551615,-9223372036854775808],"b":1})");
}

// The fast writer gives the library's own text for every kind of value, escapes included.
TEST(JsonText, IsTheLibrarysCompactTextForEveryKindOfValue) {
  std::vector<json> values = {
      json::object(), json::array(), nullptr, true, false, 0, -7, std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(), 0.1, -2.5e300, 1e-7, "", "plain", "caf\xC3\xA9 \xF0\x9F\x98\x80",
      "tab\tquote\"back\\slash", std::string("nul\0ctl\x01\x1F\x7F", 11), "bad \xFF utf-8 \xE2\x82",
      json::binary({1, 2, 3}),
      {{"b", 1}, {"a", {1, "two", nullptr, {{"c\n", "d"}}}}, {"\xFF", "key of invalid UTF-8"}, {"", json::array()}},
  };
  for (std::size_t at = 0; at < 12; ++at) {  // every lane of the eight-byte reads
    for (const char* special : {"\"", "\\", "\n", "\x02", "\xFF"}) {
      std::string text(12, 'x');
      text.replace(at, 1, special);
      values.push_back(text);
      values.push_back({{text, text}});
    }
  }
  for (const json& value : values) {
    const std::string library = value.dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(to_json_text(value), library);
    std::string appended = "prefix ";
    append_json_text(appended, value);
    EXPECT_EQ(appended, "prefix " + library);
  }
}

// A peer's escaped surrogate without its pair reads as U+FFFD when asked; pairs and escaped
// backslashes before a "u" are left alone, and the reader's positions stay.
TEST(StrictJson, LoneSurrogatesReadAsReplacementWhenAsked) {
  const JsonReadOptions tolerant{kMaxJsonDepth, true};
  struct Case {
    std::string text;
    std::string value;  // as UTF-8
  };
  const std::vector<Case> cases = {
      {R"("a\ud800b")", "a\xEF\xBF\xBD" "b"},
      {R"("\udc00\ud83d\ude00\ud800")", "\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD"},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\\ud800")", "\\ud800"},
      {R"("\\\ud800")", "\\\xEF\xBF\xBD"},
      {R"("\u00e9\uD83D\uDE00")", "\xC3\xA9\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    auto read = read_json_strict(c.text, tolerant);
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(read->value.get<std::string>(), c.value) << c.text;
  }
  EXPECT_FALSE(read_json_strict(R"("a\ud800b")"));  // refused unless asked
  auto fault = read_json_strict(R"(["\ud800", x])", tolerant);
  ASSERT_FALSE(fault);
  EXPECT_EQ(fault.error(), read_json_strict(R"(["\ufffd", x])").error());
}

}  // namespace
}  // namespace md
