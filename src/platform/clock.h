#pragma once
// The UTC clock.
#include <cstdint>
#include <string>

namespace md::platform {

// Milliseconds and whole seconds since 1970 (0 for a clock that reads earlier).
std::uint64_t unix_time_ms();
std::uint64_t unix_time_seconds();
// ISO 8601 text with milliseconds and Z, for a time in milliseconds since 1970.
std::string iso8601_utc_ms(std::uint64_t unix_ms);

// The same text, with the part up to the seconds kept from the previous call: a run of times
// within one second costs no calendar work.
class Iso8601Formatter {
 public:
  std::string format(std::uint64_t unix_ms);

 private:
  std::uint64_t second_ = ~std::uint64_t{0};
  std::string prefix_;  // "YYYY-MM-DDTHH:MM:SS."
};

}  // namespace md::platform
