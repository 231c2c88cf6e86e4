/*
 * Checks two helpers that look at JSON text before it is handed to the page. One rewrites text as
 * pure ASCII when its characters beyond ASCII all lie within Latin-1, and otherwise returns
 * nothing so that the caller keeps the original. The other measures a text both in UTF-8 bytes and
 * in the UTF-16 units a page counts.
 */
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
  // U+0080 and U+00FF are the two ends of the range that is escaped. Keys are rewritten like
  // values, and existing escapes such as \" stay whole.
  const Case cases[] = {
      {R"({"text":"row é ..."})", R"({"text":"row \u00e9 ..."})"},
      {"[\"\xC2\x80\",\"\xC3\xBF\"]", R"(["\u0080","\u00ff"])"},
      {R"({"é":"aé\"é\\"})", R"({"\u00e9":"a\u00e9\"\u00e9\\"})"},
  };
  for (const auto& c : cases) {
    const auto ascii = latin1_json_as_ascii(c.text);
    ASSERT_TRUE(ascii.has_value()) << c.text;
    EXPECT_EQ(*ascii, c.ascii);
    // The spelling may change but the parsed value may not.
    EXPECT_EQ(json::parse(*ascii), json::parse(c.text)) << c.text;
  }
}

TEST(Latin1JsonAsAscii, LeavesAsciiTextsBeyondLatin1AndBrokenUtf8AsTheyAre) {
  // One character beyond Latin-1 leaves the whole text alone, even if an é comes before it. Broken
  // UTF-8 is left alone too, including a lead byte at the very end, where no next byte may be
  // read.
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

TEST(AnswerSize, CountsUtf8BytesAndTheCharactersThePageCounts) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::size_t characters;
  };
  // The quotes count as well: for U+20AC that is 2 + 3 = 5 bytes but 2 + 1 = 3 characters.
  const Case cases[] = {
      {"", 0, 0},
      {R"({"a":1})", 7, 7},
      {"\"\xC3\xA9\"", 4, 3},          // é: two bytes, one character
      {"\"\xE2\x82\xAC\"", 5, 3},      // U+20AC: three bytes, one character
      {"\"\xF0\x9F\x98\x80\"", 6, 4},  // beyond the BMP: four bytes, a pair
  };
  for (const auto& c : cases) {
    const AnswerSize size = answer_size(c.text);
    EXPECT_EQ(size.bytes, c.bytes) << c.text;
    EXPECT_EQ(size.characters, c.characters) << c.text;
  }
}

}  // namespace
}  // namespace md::shell::gtk
