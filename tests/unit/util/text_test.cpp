/*
 * Checks the UTF-8, case mapping, quoting, excerpt and percent-decoding helpers by passing them
 * literals and comparing the exact result. The tests share no state, so each can be read or run
 * alone. Lengths, limits and the "more bytes" figures count UTF-8 bytes, not characters, which
 * matters wherever é or another multi-byte character appears.
 */
#include <gtest/gtest.h>

#include "util/text.h"
#include "util/unicode_case.h"

namespace md {
namespace {

TEST(Utf8, LossyDecodingReplacesEachInvalidSequence) {
  EXPECT_EQ(utf8_lossy("plain"), "plain");
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");           // truncated: one replacement
  // ED may not be followed by A0, so the sequence breaks after its first byte and the two bytes
  // left are invalid on their own: three replacements, where the merely truncated E2 82 gets one.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_TRUE(is_valid_utf8("\xE2\x82\xAC"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
}

// The ASCII runs are read eight bytes at a time: an invalid byte is found in every lane.
TEST(Utf8, InvalidBytesAreFoundAtEveryOffsetOfALongText) {
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'x');
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(ascii_prefix_length(text), 24u);
    text[at] = '\xFF';
    EXPECT_FALSE(is_valid_utf8(text)) << at;
    EXPECT_EQ(ascii_prefix_length(text), at);
    text.replace(at, 1, "\xC3\xA9");
    EXPECT_TRUE(is_valid_utf8(text)) << at;
    text.erase(at + 1, 1);  // a lead byte without its continuation
    EXPECT_FALSE(is_valid_utf8(text)) << at;
  }
}

TEST(Utf8, CompletePrefixStopsBeforeAnUnfinishedCharacter) {
  EXPECT_EQ(utf8_complete_prefix("ab"), 2u);
  EXPECT_EQ(utf8_complete_prefix("a\xE2\x82"), 1u);
  EXPECT_EQ(utf8_complete_prefix("a\xE2\x82\xAC"), 4u);
  EXPECT_EQ(utf8_complete_prefix("\xF0\x9F\x98"), 0u);
}

TEST(UnicodeCase, FullMappings) {
  EXPECT_EQ(unicode_lower("Alpha ÄÖÜ"), "alpha äöü");
  EXPECT_EQ(unicode_upper("straße"), "STRASSE");
  EXPECT_EQ(unicode_lower("İ"), "i\xCC\x87");
  // The last sigma ends a word and becomes ς; the lone one below has no letter before it and stays
  // σ.
  EXPECT_EQ(unicode_lower("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(unicode_lower("Σ"), "σ");
}

TEST(Text, DebugForms) {
  EXPECT_EQ(debug_quoted(R"(a"b\c)"), R"("a\"b\\c")");
  EXPECT_EQ(debug_list({"x", "y"}), R"(["x", "y"])");
  EXPECT_EQ(debug_list({}), "[]");
}

TEST(Text, ExcerptsQuoteAtMostTheirBytesAndNeverHalfACharacter) {
  EXPECT_EQ(quoted_excerpt("short"), "short");
  EXPECT_EQ(quoted_excerpt(std::string(300, 'a')), std::string(200, 'a') + "\u2026 [100 more bytes]");
  // The text has 6 bytes and é fills the third and fourth, so a limit of 3 falls back to 2 and
  // leaves 4.
  EXPECT_EQ(quoted_excerpt("ab\u00e9cd", 3), "ab\u2026 [4 more bytes]");  // é is not cut in two
  EXPECT_EQ(quoted_excerpt("a\xFF", 5), "a\uFFFD");
  EXPECT_EQ(quoted_tail(std::string(300, 'a') + "end"), "[103 bytes before] \u2026" + std::string(197, 'a') + "end");
  EXPECT_EQ(quoted_tail("ab\u00e9cd", 3), "[4 bytes before] \u2026cd");

  // Joined parts read as the joined text would, without joining the long ones whole.
  EXPECT_EQ(quoted_excerpt_joined("npx", {std::string(300, 'a'), "b"}, " "),
            quoted_excerpt("npx " + std::string(300, 'a') + " b"));
  EXPECT_EQ(quoted_excerpt_joined(std::string(300, 'a'), {"b"}, " "), quoted_excerpt(std::string(300, 'a') + " b"));
  EXPECT_EQ(quoted_excerpt_joined("npx", {"tsx", "src/index.ts"}, " "), "npx tsx src/index.ts");
  EXPECT_EQ(quoted_excerpt_joined("ab", {"\u00e9cd"}, "", 3), "ab\u2026 [4 more bytes]");
  // A thousand x and 999 commas make 1999 bytes; 3 are shown.
  EXPECT_EQ(quoted_excerpt_joined("x", std::vector<std::string>(999, "x"), ",", 3), "x,x\u2026 [1996 more bytes]");
  EXPECT_EQ(quoted_excerpt_joined("", {}, " "), "");
}

TEST(Text, PercentDecodingLeavesBrokenEscapesAlone) {
  // The decoded side is a std::string because "%00" yields a zero byte, which would end a C
  // string. In "%%41" the first percent sign is kept and decoding resumes at the next character.
  const std::pair<const char*, std::string> cases[] = {
      {"a%20b", "a b"}, {"%2Fx%2f", "/x/"}, {"%41", "A"}, {"%00", std::string(1, '\0')},
      {"%", "%"}, {"%4", "%4"}, {"x%4", "x%4"}, {"%zz", "%zz"}, {"100%", "100%"}, {"%%41", "%A"}};
  for (const auto& [encoded, decoded] : cases) EXPECT_EQ(percent_decode(encoded), decoded) << encoded;
}

}  // namespace
}  // namespace md
