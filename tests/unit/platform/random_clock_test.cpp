/*
 * Checks the form of generated UUIDs, the epoch and UTC text of the clock, and that a reused
 * formatter agrees with the one-shot function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "platform/clock.h"
#include "platform/random.h"

namespace md::platform {
namespace {

TEST(Random, UuidVersion4Form) {
  // The fixed 4 is the version digit; [89ab] is the variant, whose top two bits are 10.
  std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::string a = uuid_v4(), b = uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, b);
}

TEST(Clock, CountsFrom1970AndPrintsUtc) {
  auto reference = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  auto now = static_cast<long long>(unix_time_ms());
  EXPECT_LT(std::llabs(now - reference), 60'000) << now;
  EXPECT_EQ(iso8601_utc_ms(1'700'000'000'123ull), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(iso8601_utc_ms(0), "1970-01-01T00:00:00.000Z");

  // The kept seconds part follows the time across seconds, and back.
  Iso8601Formatter formatter;
  // One formatter takes all values in this order: two in the same second, a step to the next
  // second at 1'700'000'001'000, another within it, a jump back to 0, then forward to 2000-02-29.
  for (std::uint64_t ms : {1'700'000'000'123ull, 1'700'000'000'999ull, 1'700'000'001'000ull, 1'700'000'001'050ull,
                           0ull, 951'782'400'007ull}) {
    EXPECT_EQ(formatter.format(ms), iso8601_utc_ms(ms)) << ms;
  }
}

}  // namespace
}  // namespace md::platform
