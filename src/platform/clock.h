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

}  // namespace md::platform
