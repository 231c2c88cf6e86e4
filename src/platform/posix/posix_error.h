/*
 * Turns an errno value into text; the GNU strerror_r may return its own string and leave the
 * buffer unused.
 */
#pragma once
#include <cstring>
#include <string>

namespace md::platform {

inline std::string errno_text(int error) {
  char buffer[256];
  const char* text = ::strerror_r(error, buffer, sizeof buffer);  // GNU form
  return std::string(text);
}

}  // namespace md::platform
