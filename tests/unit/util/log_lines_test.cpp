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

}  // namespace
}  // namespace md
