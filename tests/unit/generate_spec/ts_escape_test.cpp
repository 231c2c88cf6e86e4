/*
 * Runs each sample text through three escapers, for single-quoted strings, template literals and
 * comments, and compares each result with that context's column.
 */
#include <gtest/gtest.h>

#include "generate_spec/ts_escape.h"

namespace md::generate_spec {
namespace {

TEST(TsEscape, EachContextEscapesOnlyWhatEndsOrChangesIt) {
  struct Case {
    const char* text;
    const char* single_quoted;
    // A carriage return is escaped here while the line feed after it stays raw: JavaScript reads a
    // raw CR LF in a template literal as one line feed, which would lose the return.
    const char* template_text;
    const char* comment;
  } cases[] = {
      {"List all pets", "List all pets", "List all pets", "List all pets"},
      {"user's data", "user\\'s data", "user's data", "user's data"},
      {"a\\b", "a\\\\b", "a\\\\b", "a\\b"},
      {"line\r\nnext", "line\\r\\nnext", "line\\r\nnext", "line\r\nnext"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\u2028b\\u2029c", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c",
       "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c"},
      {"`x` ${run()} $x {y}", "`x` ${run()} $x {y}", "\\`x\\` \\${run()} $x {y}", "`x` ${run()} $x {y}"},
      {"end */ here /* **/", "end */ here /* **/", "end */ here /* **/", "end *\\/ here /* **\\/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ts_single_quoted(c.text), c.single_quoted) << c.text;
    EXPECT_EQ(ts_template_text(c.text), c.template_text) << c.text;
    EXPECT_EQ(ts_comment_text(c.text), c.comment) << c.text;
  }
}

}  // namespace
}  // namespace md::generate_spec
