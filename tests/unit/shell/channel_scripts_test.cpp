#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/channel_scripts.h"
#include "util/json.h"

namespace md::shell::gtk {
namespace {

TEST(Latin1JsonAsAscii, WritesLatin1BeyondAsciiAsEscapesThatReadAsTheSameValue) {
  struct Case {
    std::string text;
    std::string ascii;
  };
  const Case cases[] = {
      {R"({"text":"row é ..."})", R"({"text":"row \u00e9 ..."})"},
      {"[\"\xC2\x80\",\"\xC3\xBF\"]", R"(["\u0080","\u00ff"])"},
      {R"({"é":"aé\"é\\"})", R"({"\u00e9":"a\u00e9\"\u00e9\\"})"},
  };
  for (const auto& c : cases) {
    const auto ascii = latin1_json_as_ascii(c.text);
    ASSERT_TRUE(ascii.has_value()) << c.text;
    EXPECT_EQ(*ascii, c.ascii);
    EXPECT_EQ(json::parse(*ascii), json::parse(c.text)) << c.text;
  }
}

TEST(Latin1JsonAsAscii, LeavesAsciiTextsBeyondLatin1AndBrokenUtf8AsTheyAre) {
  const std::string texts[] = {
      R"({"text":"plain"})",
      "{\"text\":\"\xC4\x81\"}",           // U+0101
      "{\"text\":\"\xC3\xA9\xE2\x82\xAC\"}",  // Latin-1, then U+20AC
      "{\"text\":\"\xF0\x9F\x98\x80\"}",    // beyond the BMP
      "{\"text\":\"\xC3\"}",                // a lead byte without its second
      "{\"text\":\"\xC3",
  };
  for (const auto& text : texts) EXPECT_FALSE(latin1_json_as_ascii(text).has_value()) << text;
}

}  // namespace
}  // namespace md::shell::gtk
