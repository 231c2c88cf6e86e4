#include <gtest/gtest.h>

#include "util/log_lines.h"

namespace md {
namespace {

TEST(LogLines, HeldLinesKeepTheirPlaceAndGoOutWithTheNextFlush) {
  ::testing::internal::CaptureStdout();
  log_out_held("[A] ", "1");
  log_out("[B] 2");  // writes what is held first
  log_out_held("[C] ", "3");
  flush_log_out();
  flush_log_out();  // nothing held: nothing written
  const std::string long_text(100 * 1024, 'x');
  log_out_held("[D] ", "4");
  log_out_held("[E] ", long_text);  // past the held bound: out at once, after what is held
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[A] 1\n[B] 2\n[C] 3\n[D] 4\n[E] " + long_text + "\n");
}

// Control characters from outside become visible escapes wherever they stand, also past the
// eight-byte steps of the scan; tabs and other characters, multi-byte ones too, stay.
TEST(LogLines, TerminalSafeEscapesEveryControlCharacterButTab) {
  const std::string pad(13, 'p');  // puts the next byte at odd places of the eight-byte words
  struct Case {
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"plain text, caf\xC3\xA9 \xC2\xA9 \xE2\x80\x9B \xF0\x9F\x98\x80", "plain text, caf\xC3\xA9 \xC2\xA9 \xE2\x80\x9B \xF0\x9F\x98\x80"},
      {"a\tb", "a\tb"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {pad + "\x1b[2J" + pad, pad + "\\x1b[2J" + pad},
      {std::string("nul\0cr\rlf\ndel\x7f", 14), "nul\\x00cr\\x0dlf\\x0adel\\x7f"},
      {pad + "\xC2\x9B" "31m \xC2\x80\xC2\x9F\xC2\xA0", pad + "\\u009b31m \\u0080\\u009f\xC2\xA0"},
      {"ends in a lead byte \xC2", "ends in a lead byte \xC2"},
  };
  for (const Case& c : cases) {
    std::string storage;
    EXPECT_EQ(terminal_safe(c.text, storage), c.shown) << c.text;
    EXPECT_EQ(terminal_safe(c.text), c.shown) << c.text;
  }
  std::string storage;
  const std::string clean(100, 'c');
  EXPECT_EQ(terminal_safe(clean, storage).data(), clean.data());  // a clean text is not copied
}

// A server names the endpoint that the log lines show: its query goes, its control characters show.
TEST(LogLines, UrlsAreShownWithoutQueryAndWithVisibleEscapes) {
  EXPECT_EQ(url_without_query("http://127.0.0.1:9/message?sessionId=s1#f"), "http://127.0.0.1:9/message");
  EXPECT_EQ(url_without_query("http://127.0.0.1:9/m\xC2\x9B" "2J\x1b]0;t\x07?k=\x1b"), "http://127.0.0.1:9/m\\u009b2J\\x1b]0;t\\x07");
}

}  // namespace
}  // namespace md
