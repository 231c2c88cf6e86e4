/*
 * Checks how CommandArgs turns a command's JSON arguments into typed values, and when it refuses
 * them. A table pairs each reader with an arguments object; read() calls the chosen reader and
 * turns its result back into JSON text, so results of different types can be compared as strings.
 * Refusals arrive as ArgumentError, which carries the key and a reason. Further tests cover the
 * raw mode and values nested very deeply.
 */
#include <gtest/gtest.h>

#include "lib/dispatch/command_args.h"

namespace md {
namespace {

enum class Kind { text, optional_text, texts, optional_map, optional_json, port, optional_index };

struct Case {
  Kind kind;
  const char* args;  // the JSON arguments object; the key read is always "k"
  bool ok;
  const char* expected;  // the value read, as JSON text ("none" for an absent optional)
};

// Inside opt, a present value is dumped as JSON while an absent one becomes the bare word none.
// The two cannot be confused, because a text value none would be dumped with its quotation marks.
std::string read(Kind kind, const CommandArgs& a) {
  auto opt = [](auto v) { return v ? json(*v).dump() : std::string("none"); };
  switch (kind) {
    case Kind::text:
      return json(a.text("k")).dump();
    case Kind::optional_text:
      return opt(a.optional_text("k"));
    case Kind::texts:
      return json(a.texts("k")).dump();
    case Kind::optional_map:
      return opt(a.optional_text_map("k"));
    case Kind::optional_json:
      return opt(a.optional_json("k"));
    case Kind::port:
      return json(a.port("k")).dump();
    case Kind::optional_index:
      return opt(a.optional_index("k"));
  }
  return "";
}

// Null counts as absent for the optional readers but is refused by the required ones. A port must
// be written as an integer from 0 to 65535: 65536, -1, 3.0e3 and the string "3000" all fail.
TEST(CommandArgs, EveryTypeOfTheTable) {
  const Case cases[] = {
      {Kind::text, R"({"k":"a"})", true, R"("a")"},
      {Kind::text, R"({})", false, ""},
      {Kind::text, R"({"k":null})", false, ""},
      {Kind::text, R"({"k":1})", false, ""},
      {Kind::optional_text, R"({})", true, "none"},
      {Kind::optional_text, R"({"k":null})", true, "none"},
      {Kind::optional_text, R"({"k":true})", false, ""},
      {Kind::texts, R"({"k":[]})", true, "[]"},
      {Kind::texts, R"({"k":["a","b"]})", true, R"(["a","b"])"},
      {Kind::texts, R"({})", false, ""},
      {Kind::texts, R"({"k":["a",1]})", false, ""},
      {Kind::texts, R"({"k":null})", false, ""},
      {Kind::optional_map, R"({"k":{"A":"1"}})", true, R"({"A":"1"})"},
      {Kind::optional_map, R"({"k":null})", true, "none"},
      {Kind::optional_map, R"({"k":{"A":1}})", false, ""},
      {Kind::optional_map, R"({"k":[]})", false, ""},
      {Kind::optional_json, R"({"k":null})", true, "none"},
      {Kind::optional_json, R"({})", true, "none"},
      {Kind::optional_json, R"({"k":{"b":1,"a":[2]}})", true, R"({"a":[2],"b":1})"},
      {Kind::port, R"({"k":0})", true, "0"},
      {Kind::port, R"({"k":65535})", true, "65535"},
      {Kind::port, R"({"k":65536})", false, ""},
      {Kind::port, R"({"k":-1})", false, ""},
      {Kind::port, R"({"k":3000.5})", false, ""},
      {Kind::port, R"({"k":3.0e3})", false, ""},
      {Kind::port, R"({"k":"3000"})", false, ""},
      {Kind::port, R"({"k":18446744073709551615})", false, ""},
      {Kind::port, R"({})", false, ""},
      {Kind::optional_index, R"({})", true, "none"},
      {Kind::optional_index, R"({"k":null})", true, "none"},
      {Kind::optional_index, R"({"k":7})", true, "7"},
      {Kind::optional_index, R"({"k":-1})", false, ""},
      {Kind::optional_index, R"({"k":1.5})", false, ""},
      {Kind::text, R"("not an object")", false, ""},  // no keys at all
  };
  for (const Case& c : cases) {
    json args = json::parse(c.args);
    CommandArgs reader(args, false);
    try {
      std::string got = read(c.kind, reader);
      EXPECT_TRUE(c.ok) << c.args << " read as " << got;
      // Rows that must fail have an empty expected text, so the comparison is only meaningful for
      // rows marked ok.
      if (c.ok) {
        EXPECT_EQ(got, c.expected) << c.args;
      }
    } catch (const ArgumentError& e) {
      EXPECT_FALSE(c.ok) << c.args << ": " << e.reason;
      // The key is named even when the payload is a plain string and holds no keys.
      EXPECT_EQ(e.key, "k");
    }
  }
}

// With the second constructor argument true, the object's keys are not looked at: "k" is there,
// yet the required read throws and the optional one reports absence.
TEST(CommandArgs, RawPayloadHasNoKeys) {
  json args = json::object({{"k", "a"}});
  CommandArgs raw(args, true);
  EXPECT_THROW(raw.text("k"), ArgumentError);
  EXPECT_FALSE(raw.optional_text("k").has_value());
}

}  // namespace
}  // namespace md

namespace md {
namespace {

// Builds depth arrays inside one another: depth 1 is [], depth 3 is [[[]]]. Moving the value at
// each step keeps the helper from copying the growing nest.
json nested_arrays(std::size_t depth) {
  json value = json::array();
  for (std::size_t i = 1; i < depth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// A value nested far deeper than the stack could copy is refused before it is copied.
TEST(CommandArgs, DeeplyNestedValuesAreRefusedNotCopied) {
  json args = json::object();
  args["k"] = nested_arrays(70000);
  args["o"] = json::object({{"deep", nested_arrays(70000)}});
  // 127 levels is the deepest nest still accepted, since refusal starts at 128.
  args["fine"] = nested_arrays(127);
  CommandArgs a(args, false);
  try {
    (void)a.optional_json("k");
    ADD_FAILURE() << "a deep value was read";
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.key, "k");
    EXPECT_EQ(e.reason, "nested 128 levels deep or deeper");
  }
  EXPECT_THROW((void)a.object("o"), ArgumentError);
  EXPECT_TRUE(a.optional_json("fine").has_value());
}

}  // namespace
}  // namespace md
