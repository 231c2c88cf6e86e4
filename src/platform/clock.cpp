/*
 * Reads the system clock as Unix milliseconds and writes such times as UTC text. Iso8601Formatter
 * keeps state between calls without a lock, so one object must not be used by several threads at
 * once.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace md::platform {

std::uint64_t unix_time_ms() {
#ifdef _WIN32
  // The precise system clock: 100-nanosecond steps since 1601.
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
  std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000ull;
  // The test keeps the unsigned subtraction from wrapping for a clock set before 1970; 10000 ticks
  // make one millisecond.
  return ticks < kTicksFrom1601To1970 ? 0 : (ticks - kTicksFrom1601To1970) / 10000;
#else
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
#endif
}

std::uint64_t unix_time_seconds() { return unix_time_ms() / 1000; }

std::string iso8601_utc_ms(std::uint64_t unix_ms) {
  std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &seconds);
#else
  gmtime_r(&seconds, &parts);
#endif
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(unix_ms % 1000));
  return buffer;
}

std::string Iso8601Formatter::format(std::uint64_t unix_ms) {
  const std::uint64_t second = unix_ms / 1000;
  // `second_` starts at the largest 64-bit value, which a quotient by 1000 cannot reach, so the
  // first call builds the prefix.
  if (second != second_) {
    prefix_ = iso8601_utc_ms(second * 1000);
    prefix_.resize(prefix_.size() - 4);  // without "000Z"
    second_ = second;
  }
  const unsigned ms = static_cast<unsigned>(unix_ms % 1000);
  std::string out;
  out.reserve(prefix_.size() + 4);
  out += prefix_;
  // The digits are padded by hand: 7 gives "007".
  out += static_cast<char>('0' + ms / 100);
  out += static_cast<char>('0' + ms / 10 % 10);
  out += static_cast<char>('0' + ms % 10);
  out += 'Z';
  return out;
}

}  // namespace md::platform
