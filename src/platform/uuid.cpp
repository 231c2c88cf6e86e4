/*
 * Builds a UUID from 16 random bytes, overwriting the six bits that mark its version and variant
 * and leaving the other 122 random.
 */
#include <cstdio>

#include "platform/random.h"

namespace md::platform {

std::string uuid_v4() {
  unsigned char b[16];
  random_bytes(b, sizeof b);
  // The high half of byte 6 becomes the version digit: 0xAB turns into 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  // The top two bits of byte 8 become 10, so 0xFF turns into 0xBF and that digit is 8, 9, a or b.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace md::platform
